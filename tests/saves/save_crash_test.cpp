// Kills a process that is importing avatars at random moments and checks that every save file
// is then whole: byte for byte one of the versions an import can leave, never a mix.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "killable_child.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "save_fixtures.h"
#include "saves/save_editor.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

fs::path child_program() {
    return platform::own_executable_path().parent_path() / PIMLET_WRITER_CHILD_NAME;
}

// What one file may hold after any kill; "absent" is a version too.
struct Versions {
    std::vector<std::optional<Bytes>> allowed;
    size_t seen_mask = 0;
    bool check(const fs::path& path) {
        std::optional<Bytes> now;
        if (fs::exists(path)) now = fixtures::read_file(path);
        for (size_t i = 0; i < allowed.size(); ++i) {
            if (allowed[i] == now) {
                seen_mask |= size_t{1} << i;
                return true;
            }
        }
        return false;
    }
};

TEST(SaveCrash, EveryFileIsOldOrNewAfterAKill) {
    fixtures::TempDir dir;
    const fs::path save = dir.path() / "save";
    fs::create_directories(save);
    fixtures::SaveFixture fixture = fixtures::standard_save();
    const Bytes pimlet0 = fixture.pimlet.build();
    const Bytes player0 = fixture.player.build();
    fixtures::write_file(save / "Pimlet.sav", pimlet0);
    fixtures::write_file(save / "Player.sav", player0);

    // A brings face paint (slot 0 gets number 0), B takes it away again.
    fixtures::Avatar a = fixtures::sample_avatar(3, true);
    fixtures::Avatar b = fixtures::sample_avatar(3, false);
    b.record = fixtures::resident_record(4242);
    b.name = u"Bea";
    fixtures::write_file(dir.path() / "A.vkp", a.file());
    fixtures::write_file(dir.path() / "B.vkp", b.file());

    SaveEdit after_a;
    SaveEdit after_b;
    SaveEdit after_ba;
    ASSERT_EQ(edit_save_with_pimlet(pimlet0, player0, 0, a.layout(), nullptr, after_a),
              PimletWrite::Ok);
    ASSERT_EQ(edit_save_with_pimlet(after_a.pimlet_sav, after_a.player_sav, 0, b.layout(), nullptr,
                                    after_b),
              PimletWrite::Ok);
    ASSERT_EQ(edit_save_with_pimlet(after_b.pimlet_sav, after_b.player_sav, 0, a.layout(), nullptr,
                                    after_ba),
              PimletWrite::Ok);
    ASSERT_EQ(after_ba.pimlet_sav, after_a.pimlet_sav);
    ASSERT_EQ(after_ba.player_sav, after_a.player_sav);
    ASSERT_EQ(after_a.face_paint_number, 0);

    Versions pimlet{{pimlet0, after_a.pimlet_sav, after_b.pimlet_sav}};
    Versions player{{player0, after_a.player_sav, after_b.player_sav}};
    Versions canvas{{std::nullopt, *a.canvas}};
    Versions texture{{std::nullopt, a.texture}};

    // The child runs to the end once, so a broken child cannot pass as a string of early kills.
    const std::vector<std::string> args = {platform::path_to_utf8(save), "0",
                                           platform::path_to_utf8(dir.path() / "A.vkp"),
                                           platform::path_to_utf8(dir.path() / "B.vkp")};
    {
        auto full = args;
        full.push_back("2");
        KillableChild child(child_program(), full);
        ASSERT_TRUE(child.started()) << child_program();
        EXPECT_EQ(child.wait(60000), 0);
        EXPECT_TRUE(pimlet.check(save / "Pimlet.sav") && pimlet.seen_mask == 4);
    }

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 40000);
    auto forever = args;
    forever.push_back("1000000");
    const int kills = 40;
    int mid_write = 0;
    for (int i = 0; i < kills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        KillableChild child(child_program(), forever);
        ASSERT_TRUE(child.started());
        std::string line;
        ASSERT_TRUE(child.read_line(line, 60000));
        ASSERT_EQ(line, "ready");
        // The random moment of the kill is the point of the test, not a wait for anything.
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        child.kill();
        EXPECT_TRUE(pimlet.check(save / "Pimlet.sav"));
        EXPECT_TRUE(player.check(save / "Player.sav"));
        EXPECT_TRUE(canvas.check(save / "Ugc" / "UgcFacePaint000.canvas.zs"));
        EXPECT_TRUE(texture.check(save / "Ugc" / "UgcFacePaint000.ugctex.zs"));
        // Temporary files show where a kill caught a file between its write and its rename.
        for (const auto& e : fs::recursive_directory_iterator(save)) {
            if (e.path().extension() == ".tmp") {
                ++mid_write;
                fs::remove(e.path());
            }
        }
    }
    std::printf("%d kills, %d of them with a temporary file left; Pimlet.sav versions seen %zx\n",
                kills, mid_write, pimlet.seen_mask);
}

}  // namespace
