// The one translation unit with the stb implementations. Only PNG and JPEG are decoded: the
// launcher's pictures are nothing else, and the other decoders would only widen what a stray
// file in the work folder can reach.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
