#include "services/updater_engine.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "release_standin.hpp"
#include "test_folder.hpp"
#include "weft/semver.hpp"

namespace weft::services {
namespace {

// Libsodium's encoded length counts the closing NUL, so the last character is cut off again. Three
// input bytes need a buffer of 5 and give 4 characters.
std::string b64(std::string_view s) {
  std::string out(sodium_base64_ENCODED_LEN(s.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// Base64 holds at most three bytes in four characters, so a buffer as long as the input is large
// enough; `len` then gives the true size.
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
    // 2 MiB, twice the cap of 1 MiB that the limits test sets.
    dir->write("big/package", std::string(2 << 20, 'x'));
    dir->write("slow/package", std::string(200, 'x'));  // 40 s at the trickle's byte per 200 ms
    // The key pairs come first in the list because the publish commands queued after them sign
    // with these keys.
    std::vector<std::string> commands{"keygen " + p("key") + " " + p("key.pub"),
                                      "keygen " + p("stranger") + " " + p("stranger.pub")};
    // Only queues a command; nothing is published until run_all() gets the whole list. `extra`
    // carries the signing key and whatever makes the channel special.
    auto publish = [&](const std::string& channel, const std::string& version, const std::string& extra,
                       const char* package = "package") {
      commands.push_back("publish " + p("releases") + " " + channel + " --version " + version + " --package " +
                         p(package) + " " + extra);
    };
    // The same version that updater() gives as the running one, so this channel offers nothing
    // new.
    publish("current", "1.1.65", "--key " + p("key"));
    publish("newer", "1.2.0", "--key " + p("key"));
    // Signs the file `other` but offers `package`, so the key is right and the content is not.
    publish("tampered", "1.2.0", "--key " + p("key") + " --sign-file " + p("other"));
    // Signed properly, but with a key whose public half is not the one configured in updater().
    publish("stranger", "1.2.0", "--key " + p("stranger"));
    publish("broken", "1.2.0", "--key " + p("key") + " --via cut");
    publish("older", "1.1.0", "--key " + p("key"));
    publish("big", "1.2.0", "--key " + p("key"), "big/package");
    publish("unending", "1.2.0", "--key " + p("key") + " --via endless");
    publish("slow", "1.2.0", "--key " + p("key") + " --via trickle", "slow/package");
    test::ReleaseStandin::run_all(commands, dir->path());
    server = new test::ReleaseStandin(dir->path() / "releases");
  }
  // The server goes before the folder it serves from. When setup returned early both pointers are
  // null, and deleting them does nothing.
  static void TearDownTestSuite() {
    delete server;
    delete dir;
  }
  void SetUp() override {
    if (!server) GTEST_SKIP() << "release stand-in not installed: run scripts/setup";
  }

  // The running version is fixed at 1.1.65, so 1.2.0 counts as an update and 1.1.0 does not. The
  // default key is read from the folder anew on each call, so the folder must exist by then.
  Updater updater(const std::string& channel, const char* install = "install/Korth", UpdaterLimits limits = {},
                  const std::string& pubkey = dir->read("key.pub")) const {
    UpdaterSettings settings{{server->origin() + "/" + channel + "/latest.json"}, pubkey};
    return Updater(settings, parse_semver("1.1.65").value(), "linux-x86_64", dir->path() / install, downloads(),
                   make_http_transport(), limits);
  }
  // Expects the release `channel` offers to be found, then refused with `error_part` and nothing kept.
  void expect_refused(const std::string& channel, const std::string& error_part, UpdaterLimits limits = {}) const {
    // No other step creates the folder "refused", so its absence at the end shows that nothing was
    // put at the install path.
    auto u = updater(channel, "refused/Korth", limits);
    auto found = u.check();
    // check() is expected to succeed even for a bad release: it offers what the manifest says, and
    // the refusal has to come from download().
    ASSERT_TRUE(found.ok() && found.value()) << channel;
    auto package = u.download(*found.value());
    ASSERT_FALSE(package.ok()) << channel;
    EXPECT_NE(package.error().message.find(error_part), std::string::npos) << package.error().message;
    EXPECT_NE(package.error().message.find("not installed"), std::string::npos) << package.error().message;
    EXPECT_FALSE(std::filesystem::exists(dir->path() / "refused")) << channel;
    EXPECT_TRUE(nothing_left_in_downloads()) << channel;
  }
  static std::filesystem::path downloads() { return dir->path() / "downloads"; }
  // A missing folder counts as empty, since a download may be refused before the folder is made.
  static bool nothing_left_in_downloads() {
    return !std::filesystem::exists(downloads()) || std::filesystem::is_empty(downloads());
  }
  // Edits a published manifest, as a hostile release server could.
  static void edit_manifest(const std::string& channel, const std::function<void(nlohmann::json&)>& edit) {
    // Only the manifest is rewritten. The package file stays as published, and so does the
    // signature the manifest carries, unless `edit` changes it.
    auto manifest = nlohmann::json::parse(dir->read("releases/" + channel + "/latest.json"));
    edit(manifest);
    dir->write("releases/" + channel + "/latest.json", manifest.dump());
  }

  // Static because gtest makes a new fixture object for each test, while publishing and starting
  // the server should happen once.
  static test::TempFolder* dir;
  static test::ReleaseStandin* server;
};
test::TempFolder* UpdaterTest::dir = nullptr;
test::ReleaseStandin* UpdaterTest::server = nullptr;

TEST_F(UpdaterTest, NoUpdateWhenTheManifestIsNotNewer) {
  auto found = updater("current").check();
  ASSERT_TRUE(found.ok()) << found.error().message;
  // Being up to date is a successful check with an empty optional, not an error.
  EXPECT_FALSE(found.value().has_value());
}

TEST_F(UpdaterTest, FindsVerifiesAndInstallsANewerRelease) {
  auto u = updater("newer");
  auto found = u.check();
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->version, "1.2.0");
  EXPECT_EQ(found.value()->notes, "Release 1.2.0");
  auto package = u.download(*found.value());
  ASSERT_TRUE(package.ok()) << package.error().message;
  ASSERT_TRUE(u.install(package.value()).ok());
  EXPECT_EQ(dir->read("install/Korth"), dir->read("package"));
  struct stat st {};
  ASSERT_EQ(::stat(u.install_path().c_str(), &st), 0);
  // The published package was written as an ordinary file with no execute permission, so the
  // install step has to set it.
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
  for (const auto& c : cases) expect_refused(c.channel, c.error_part);
}

// A package is never held in memory whole, so a size cap and a deadline are what stop a hostile server.
TEST_F(UpdaterTest, OversizeAndTricklingDownloadsEndAtTheirLimits) {
  // Limits not set here keep their defaults; only the size cap and the download deadline are
  // tightened.
  UpdaterLimits limits;
  limits.max_package_bytes = 1 << 20;
  limits.download_deadline = std::chrono::seconds(1);
  struct Case {
    const char* channel;
    const char* error_part;
  } cases[] = {
      {"big", "larger than 1 MiB"},       // announced as 2 MiB
      {"unending", "larger than 1 MiB"},  // no length announced, never ends
      {"slow", "did not arrive within 1 s"},
  };
  for (const auto& c : cases) {
    auto start = std::chrono::steady_clock::now();
    expect_refused(c.channel, c.error_part, limits);
    // The slow package would take 40 s and the unending one would not finish, so ending within 10
    // s shows that a limit stopped the transfer. The margin over the 1 s deadline allows for a
    // busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.channel;
  }
}

TEST_F(UpdaterTest, ACheckEndsAtItsDeadlineAndRefusesAHugeManifest) {
  UpdaterLimits limits;
  limits.check_deadline = std::chrono::seconds(1);
  // Here the manifest itself trickles. At a byte per 200 ms about five bytes arrive before the
  // deadline of 1 s, so the check fails before there is anything to parse.
  UpdaterSettings slow{{server->origin() + "/trickle/newer/latest.json"}, dir->read("key.pub")};
  auto start = std::chrono::steady_clock::now();
  auto found = Updater(slow, parse_semver("1.1.65").value(), "linux-x86_64", dir->path() / "refused/Korth", downloads(),
                       make_http_transport(), limits)
                   .check();
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().message.find("did not arrive within 1 s"), std::string::npos) << found.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  UpdaterSettings huge{{server->origin() + "/endless/newer/latest.json"}, dir->read("key.pub")};
  // No limits are passed this time, so the 1 MiB cap on a manifest holds without being configured.
  found = Updater(huge, parse_semver("1.1.65").value(), "linux-x86_64", dir->path() / "refused/Korth", downloads(),
                  make_http_transport())
              .check();
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().message.find("larger than 1 MiB"), std::string::npos) << found.error().message;
}

// The signed comment names the version and file, so an older signed release cannot pass for a newer one.
TEST_F(UpdaterTest, RefusesAPackageOfferedUnderAnotherVersionOrName) {
  // At its real version, 1.1.0, this release is older than the running 1.1.65 and would not be
  // offered. Raising the manifest to 9.9.9 gets it past check(), and the version in the signed
  // comment then stops it.
  edit_manifest("older", [](nlohmann::json& m) { m["version"] = "9.9.9"; });
  // The same bytes under a second name, so the download works and the signature matches; only the
  // file name can be the reason to refuse.
  std::filesystem::copy_file(dir->path() / "releases/newer/package", dir->path() / "releases/newer/Korth-9.9.9");
  dir->write("releases/renamed/latest.json", dir->read("releases/newer/latest.json"));
  edit_manifest("renamed", [](nlohmann::json& m) {
    // A reference into the JSON value, so the replacement below changes the manifest and not a
    // copy.
    std::string& url = m["platforms"]["linux-x86_64"]["url"].get_ref<std::string&>();
    // Replaces what follows the last slash: ".../newer/package" becomes ".../newer/Korth-9.9.9".
    // The address still leads into the folder of the "newer" channel, where the copy was put.
    url.replace(url.rfind('/') + 1, std::string::npos, "Korth-9.9.9");
  });
  expect_refused("older", "for version 1.1.0, but the release server offers it as 9.9.9");
  expect_refused("renamed", "for the file \"package\", but the package downloaded is \"Korth-9.9.9\"");
}

// Releases signed by the minisign tool itself, with its default signed comment (which names the file),
// with a comment of its own, and in its older unhashed form.
TEST_F(UpdaterTest, AcceptsPackagesSignedByTheMinisignTool) {
  if (std::system("command -v minisign >/dev/null") != 0) GTEST_SKIP() << "minisign not installed: run scripts/setup";
  // Holds the tool's own key pair, package and signatures. The releases are still published into
  // the shared folder, because that is the one the server serves.
  test::TempFolder tool;
  auto p = [&](const char* name) { return (tool.path() / name).string(); };
  tool.write("package", "#!/bin/sh\necho korth 1.3.0\n");
  // -W makes a key without a password, so neither this command nor the signing below stops to ask
  // for one.
  ASSERT_EQ(std::system(("minisign -G -W -p " + p("key.pub") + " -s " + p("key") + " >/dev/null").c_str()), 0);
  struct Case {
    const char* name;
    // Joined straight onto the command, hence the leading space in each value that is not empty.
    std::string sign_args;
    const char* refusal;  // nullptr: installs
  } cases[] = {
      {"default", "", nullptr},
      {"comment", " -t 'release build'", nullptr},
      {"legacy", " -l", nullptr},
      {"versioned", " -t 'version:1.3.0'", nullptr},
      {"misversioned", " -t 'version:1.0.0'", "for version 1.0.0"},
  };
  std::vector<std::string> publish;
  for (const auto& c : cases) {
    // All cases sign the same package, so each needs a signature file of its own or it would
    // overwrite the one before.
    std::string signature = p("package.") + c.name + ".minisig";
    ASSERT_EQ(std::system(("minisign -S -s " + p("key") + " -m " + p("package") + " -x " + signature + c.sign_args +
                           " >/dev/null")
                              .c_str()),
              0)
        << c.name;
    publish.push_back("publish " + (dir->path() / "releases").string() + " minisign-" + c.name +
                      " --version 1.3.0 --package " + p("package") + " --signature " + signature);
  }
  test::ReleaseStandin::run_all(publish, tool.path());
  for (const auto& c : cases) {
    std::string channel = std::string("minisign-") + c.name;
    std::string install = std::string("tool/") + c.name + "/Korth";
    auto u = updater(channel, install.c_str(), {}, b64(tool.read("key.pub")));
    auto found = u.check();
    ASSERT_TRUE(found.ok() && found.value()) << c.name;
    auto package = u.download(*found.value());
    if (c.refusal) {
      ASSERT_FALSE(package.ok()) << c.name;
      EXPECT_NE(package.error().message.find(c.refusal), std::string::npos) << package.error().message;
      continue;
    }
    ASSERT_TRUE(package.ok()) << c.name << ": " << package.error().message;
    ASSERT_TRUE(u.install(package.value()).ok()) << c.name;
    EXPECT_EQ(dir->read(install), tool.read("package")) << c.name;
  }
}

TEST_F(UpdaterTest, AlteredTrustedCommentAndBrokenInputsAreRefused) {
  auto found = updater("newer").check();
  ASSERT_TRUE(found.ok() && found.value());
  auto key = parse_minisign_public_key(dir->read("key.pub"));
  ASSERT_TRUE(key.ok());
  std::string package = dir->read("package");
  // Shows that the untouched signature passes, so the refusals below come from the changes made to
  // it.
  ASSERT_TRUE(verify_minisign(package, found.value()->signature, key.value()).ok());

  // The manifest carries the signature file as base64; it has to be decoded to edit the text
  // inside and encoded again to be checked.
  std::string sig_file = unb64(found.value()->signature);
  auto at = sig_file.find("hashed");
  std::string altered = sig_file;
  // Six letters for six, within the signed comment only: the package and the signature over it
  // still match, so the error must speak of the comment.
  altered.replace(at, 6, "HASHED");
  EXPECT_NE(verify_minisign(package, b64(altered), key.value()).error().message.find("signed comment was altered"),
            std::string::npos);
  for (const char* junk : {"", "not base64!", "aGVsbG8="})
    EXPECT_NE(verify_minisign(package, junk, key.value()).error().message.find("malformed"), std::string::npos) << junk;
  EXPECT_FALSE(parse_minisign_public_key("aGVsbG8=").ok());
  EXPECT_EQ(dir->read("key.pub").size(), 152u) << "the configured key form";
}

TEST(SignedRelease, FieldsOfTheSignedCommentMustFitTheRelease) {
  // The last segment of the address, without its query and with %20 decoded, gives the file name
  // "Korth 1.2.0" that a "file:" field must equal.
  UpdateRelease release{"1.2.0", "", "", "https://releases.example/stable/Korth%201.2.0?channel=stable", ""};
  // A field that is absent is not held against the release, but one that is present must match:
  // "file:" with no name is refused, and of two version fields both must agree. A leading "v" in
  // the version is ignored.
  struct Case {
    const char* comment;
    bool fits;
  } cases[] = {
      {"timestamp:1700000000\tfile:Korth 1.2.0\tversion:1.2.0\thashed", true},
      {"timestamp:1700000000\tfile:Korth 1.2.0\thashed", true},
      {"version:v1.2.0", true},
      {"release build", true},
      {"", true},
      {"timestamp:1700000000\tfile:Korth 1.2.0\tversion:1.1.0\thashed", false},
      {"version:1.2.0\tversion:9.9.9", false},
      // A version field is read wherever it stands; a file name may hold spaces, so a "file:" field is
      // read only between tabs, as minisign writes it.
      {"version:1.2.0 file:Korth 1.2.0", true},
      {"timestamp:1700000000 file:Korth 1.2.0 version:1.1.0", false},
      {"file:Korth", false},
      {"file:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_signed_release(c.comment, release).ok(), c.fits) << c.comment;
}

// A signed version names the version however it is spaced or cased, and then it must be the offered one.
TEST(SignedRelease, AVersionFieldIsReadHoweverItIsSpacedOrCased) {
  UpdateRelease release{"1.2.0", "", "", "https://releases.example/stable/Korth-1.2.0", ""};
  // Letter case, blanks around the colon and a leading "v" make no difference: "VERSION : v1.2.0 "
  // reads as 1.2.0. A version field that is followed by no version is refused, not passed over.
  struct Case {
    const char* comment;
    bool fits;
  } cases[] = {
      {"version: 1.2.0", true},
      {"Version:1.2.0", true},
      {"VERSION : v1.2.0 ", true},
      {"timestamp:1700000000\t version:1.2.0\thashed", true},
      {"version: 1.1.0", false},
      {"Version:1.1.0", false},
      {"timestamp:1700000000\t version:1.1.0\thashed", false},
      {"timestamp:1700000000\tVeRsIoN :\thashed", false},
      {"versions:1.1.0", true},  // another field's name
  };
  for (const auto& c : cases) {
    auto fits = check_signed_release(c.comment, release);
    EXPECT_EQ(fits.ok(), c.fits) << c.comment;
    if (!fits.ok()) {
      EXPECT_NE(fits.error().message.find("but the release server offers it as 1.2.0"), std::string::npos);
    }
  }
}

// A comment that names a version, wherever and however it names it, must name the offered one; a
// comment naming none is left to its signature; a refusal names what was read.
TEST(SignedRelease, AVersionFieldIsReadWhereverItStands) {
  // The offer is 9.9.9, so a comment naming 1.0.0 must be refused wherever that field stands.
  UpdateRelease release{"9.9.9", "", "", "https://releases.example/stable/Korth", ""};
  // One matching field does not settle it: "version:9.9.9 hashed version:1.0.0" is refused for its
  // second field, and the reverse order for its first. The value may follow after a tab, as in
  // "version:\t1.0.0". A name that merely ends in "version", or one without a colon, is no version
  // field.
  struct Case {
    const char* comment;
    // Ends in a comma because it is put into the middle of the expected sentence: "is for version
    // 1.0.0, but the release server offers it as 9.9.9".
    const char* read;  // the version the refusal names; nullptr: the release fits
  } cases[] = {
      {"timestamp:1 file:Korth version:1.0.0 hashed", "version 1.0.0,"},
      {"timestamp:1\tfile:Korth\tversion:1.0.0\thashed", "version 1.0.0,"},
      {"version:1.0.0 timestamp:1 hashed", "version 1.0.0,"},
      {"timestamp:1 version:1.0.0 hashed", "version 1.0.0,"},
      {"timestamp:1 hashed version:1.0.0", "version 1.0.0,"},
      {"timestamp:1  \t version:\t1.0.0\t hashed", "version 1.0.0,"},
      {"release build of Korth, version: 1.0.0", "version 1.0.0,"},
      {"timestamp:1 version:9.9.9 hashed version:1.0.0", "version 1.0.0,"},
      {"version:1.0.0 version:9.9.9", "version 1.0.0,"},
      {"timestamp:1 version:", "a version field with no version,"},
      {"timestamp:1 version: \t", "a version field with no version,"},
      {"timestamp:1 file:Korth version:9.9.9 hashed", nullptr},
      {"timestamp:1\tversion:\t9.9.9\thashed", nullptr},
      {"timestamp:1 version:v9.9.9", nullptr},
      {"timestamp:1 file:Korth hashed", nullptr},
      {"my-version:1.0.0 subversion:1.0.0 version1.0.0", nullptr},  // other fields' names, or no field
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto fits = check_signed_release(c.comment, release);
    EXPECT_EQ(fits.ok(), c.read == nullptr) << c.comment;
    // Tests `read` as well, since a release refused by mistake would otherwise add a null pointer
    // to a string.
    if (!fits.ok() && c.read) {
      EXPECT_NE(
          fits.error().message.find(std::string("is for ") + c.read + " but the release server offers it as 9.9.9"),
          std::string::npos)
          << c.comment << ": " << fits.error().message;
    }
  }
}

// A package URL whose last segment decodes to no plain file name fits no signed "file:" field, however
// the field is written; a signature that names no file is judged by its version alone.
TEST(SignedRelease, AnAddressThatNamesNoPlainFileFitsNoSignedFileName) {
  // Escapes are decoded once: "Korth%25201.2.0" gives "Korth%201.2.0" and is not decoded again to
  // a blank. Broken escapes such as "%4" or "%zz", a NUL, a decoded slash, "." and ".." leave no
  // usable name, so even a "file:" field with the very same text is refused.
  struct Case {
    const char* url;
    const char* comment;
    bool fits;
  } cases[] = {
      {"https://r.example/Korth%00.bin", "file:Korth", false},
      {"https://r.example/Korth%00.bin", "file:Korth%00.bin", false},
      {"https://r.example/Korth%zz", "file:Korth%zz", false},
      {"https://r.example/Korth%4", "file:Korth%4", false},
      {"https://r.example/Korth%", "file:Korth%", false},
      {"https://r.example/up%2F..%2FKorth", "file:up/../Korth", false},
      {"https://r.example/up%2f..%2fKorth", "file:up%2f..%2fKorth", false},
      {"https://r.example/stable/%2E%2E", "file:..", false},
      {"https://r.example/stable/.", "file:.", false},
      {"https://r.example/stable/", "file:", false},
      {"https://r.example/stable/%2E%2E?x=1", "version:1.2.0", true},
      {"https://r.example/Korth%25201.2.0", "file:Korth%201.2.0", true},
      {"https://r.example/Korth-1.2.0#frag", "file:Korth-1.2.0", true},
  };
  for (const auto& c : cases) {
    // The version always fits here, so in the rows that are refused the file name alone decides.
    UpdateRelease release{"1.2.0", "", "", c.url, ""};
    auto fits = check_signed_release(c.comment, release);
    EXPECT_EQ(fits.ok(), c.fits) << c.url << " / " << c.comment;
    if (!fits.ok()) {
      EXPECT_NE(fits.error().message.find("it was not installed"), std::string::npos);
    }
  }
}

TEST(UpdaterSettings, RequiresEndpointAndKey) {
  // The key "k" is accepted, so this step asks only that a key is given, not that it is a
  // well-formed minisign key.
  EXPECT_TRUE(parse_updater_settings({{"endpoints", {"https://example/latest.json"}}, {"pubkey", "k"}}).ok());
  // An empty list of endpoints counts as none, even with a key present.
  EXPECT_FALSE(parse_updater_settings({{"endpoints", nlohmann::json::array()}, {"pubkey", "k"}}).ok());
  EXPECT_FALSE(parse_updater_settings(nlohmann::json()).ok());
}

}  // namespace
}  // namespace weft::services
