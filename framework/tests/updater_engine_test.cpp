#include "services/updater_engine.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include "release_standin.hpp"
#include "weft/semver.hpp"
#include "test_folder.hpp"

namespace weft::services {
namespace {

std::string b64(std::string_view s) {
  std::string out(sodium_base64_ENCODED_LEN(s.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

std::string unb64(std::string_view s) {
  std::string out(s.size(), '\0');
  std::size_t len = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), s.data(), s.size(), nullptr, &len,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(len);
  return out;
}

// Keys and releases are made fresh for every run by the stand-in; none is kept in the repository.
class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::ReleaseStandin::available()) return;
    dir = new test::TempFolder();
    auto p = [](const char* name) { return (dir->path() / name).string(); };
    dir->write("package", "#!/bin/sh\necho korth 1.2.0\n");
    dir->write("other", "something else entirely");
    test::ReleaseStandin::run("keygen " + p("key") + " " + p("key.pub"));
    test::ReleaseStandin::run("keygen " + p("stranger") + " " + p("stranger.pub"));
    auto publish = [&](const std::string& channel, const std::string& version, const std::string& extra) {
      test::ReleaseStandin::run("publish " + p("releases") + " " + channel + " --version " + version + " --package " +
                                p("package") + " " + extra);
    };
    publish("current", "1.1.65", "--key " + p("key"));
    publish("newer", "1.2.0", "--key " + p("key"));
    publish("tampered", "1.2.0", "--key " + p("key") + " --sign-file " + p("other"));
    publish("stranger", "1.2.0", "--key " + p("stranger"));
    publish("broken", "1.2.0", "--key " + p("key") + " --cut");
    server = new test::ReleaseStandin(dir->path() / "releases");
  }
  static void TearDownTestSuite() {
    delete server;
    delete dir;
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "release stand-in not installed: run scripts/setup";
  }

  Updater updater(const std::string& channel, const char* install = "install/Korth") const {
    UpdaterSettings settings{{server->origin() + "/" + channel + "/latest.json"}, dir->read("key.pub")};
    return Updater(settings, *parse_semver("1.1.65"), "linux-x86_64", dir->path() / install);
  }

  static test::TempFolder* dir;
  static test::ReleaseStandin* server;
};
test::TempFolder* UpdaterTest::dir = nullptr;
test::ReleaseStandin* UpdaterTest::server = nullptr;

TEST_F(UpdaterTest, NoUpdateWhenTheManifestIsNotNewer) {
  auto found = updater("current").check();
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_FALSE(found.value().has_value());
}

TEST_F(UpdaterTest, FindsVerifiesAndInstallsANewerRelease) {
  auto u = updater("newer");
  auto found = u.check();
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->version, "1.2.0");
  EXPECT_EQ(found.value()->notes, "Release 1.2.0");
  auto package = u.download(*found.value());
  ASSERT_TRUE(package.ok()) << package.error();
  ASSERT_TRUE(u.install(package.value()).ok());
  EXPECT_EQ(dir->read("install/Korth"), dir->read("package"));
  struct stat st {};
  ASSERT_EQ(::stat(u.install_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(UpdaterTest, RefusesBadDownloadsBeforeWritingAnything) {
  struct Case {
    const char* channel;
    const char* error_part;
  } cases[] = {
      {"tampered", "does not match the downloaded package"},
      {"stranger", "signed with another key"},
      {"broken", "broke off"},
  };
  for (const auto& c : cases) {
    auto u = updater(c.channel, "refused/Korth");
    auto found = u.check();
    ASSERT_TRUE(found.ok() && found.value()) << c.channel;
    auto package = u.download(*found.value());
    ASSERT_FALSE(package.ok()) << c.channel;
    EXPECT_NE(package.error().find(c.error_part), std::string::npos) << package.error();
    EXPECT_NE(package.error().find("not installed"), std::string::npos) << package.error();
  }
  EXPECT_FALSE(std::filesystem::exists(dir->path() / "refused"));
}

TEST_F(UpdaterTest, AlteredTrustedCommentAndBrokenInputsAreRefused) {
  auto found = updater("newer").check();
  ASSERT_TRUE(found.ok() && found.value());
  auto key = parse_minisign_public_key(dir->read("key.pub"));
  ASSERT_TRUE(key.ok());
  std::string package = dir->read("package");
  ASSERT_TRUE(verify_minisign(package, found.value()->signature, key.value()).ok());

  std::string sig_file = unb64(found.value()->signature);
  auto at = sig_file.find("hashed");
  std::string altered = sig_file;
  altered.replace(at, 6, "HASHED");
  EXPECT_NE(verify_minisign(package, b64(altered), key.value()).error().find("signed comment was altered"),
            std::string::npos);
  for (const char* junk : {"", "not base64!", "aGVsbG8="})
    EXPECT_NE(verify_minisign(package, junk, key.value()).error().find("malformed"), std::string::npos) << junk;
  EXPECT_FALSE(parse_minisign_public_key("aGVsbG8=").ok());
  EXPECT_EQ(dir->read("key.pub").size(), 152u) << "the configured key form";
}

TEST(UpdaterSettings, RequiresEndpointAndKey) {
  EXPECT_TRUE(parse_updater_settings({{"endpoints", {"https://example/latest.json"}}, {"pubkey", "k"}}).ok());
  EXPECT_FALSE(parse_updater_settings({{"endpoints", nlohmann::json::array()}, {"pubkey", "k"}}).ok());
  EXPECT_FALSE(parse_updater_settings(nlohmann::json()).ok());
}

}  // namespace
}  // namespace weft::services
