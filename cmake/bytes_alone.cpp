// Links every object of the byte layer without SDL; it is built, never run.
int main() {
    return 0;
}
