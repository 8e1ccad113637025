/*
 * Checks that the first claim on a socket path wins and that a later claim passes its arguments
 * and working folder to it. Both claims run in this one process through the fixture's claim(),
 * whose callback adds each start it receives to a shared vector under a mutex. The tests then wait
 * on the condition variable for that vector to fill, or look at the outcome and the socket file.
 */
#include "weft/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using Outcome = weft::InstanceClaim::Outcome;

class SingleInstance : public ::testing::Test {
 protected:
  // The process id keeps test runs that overlap on one machine from claiming each other's socket.
  std::filesystem::path socket =
      std::filesystem::path(::testing::TempDir()) / ("weft-test-" + std::to_string(::getpid()) + ".instance");
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<weft::SecondStart> starts;

  void TearDown() override { std::filesystem::remove(socket); }

  weft::InstanceClaim claim(std::vector<std::string> args, std::string cwd = "/") {
    // The callback captures the fixture, so a claim must not outlive it; claims held as locals of
    // a test body end before TearDown.
    return weft::claim_single_instance(socket,
                                       [this](weft::SecondStart start) {
                                         std::lock_guard lock(mutex);
                                         starts.push_back(std::move(start));
                                         arrived.notify_all();
                                       },
                                       {std::move(args), std::move(cwd)});
  }
};

TEST_F(SingleInstance, ALaterStartHandsItsArgumentsAndFolderToTheFirst) {
  auto first = claim({"/usr/bin/korth"});
  ASSERT_EQ(first.outcome, Outcome::First) << first.error;
  auto second = claim({"/usr/bin/korth", "zelvo://auth/callback?code=x&state=y", "zelvo://open?x=1"}, "/home/u");
  EXPECT_EQ(second.outcome, Outcome::HandedOver);
  EXPECT_FALSE(second.listener);
  // The start may come in before or after this lock is taken; the predicate looks at the vector
  // itself, so an earlier notification is not missed.
  std::unique_lock lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !starts.empty(); }));
  EXPECT_EQ(starts[0].args,
            (std::vector<std::string>{"/usr/bin/korth", "zelvo://auth/callback?code=x&state=y", "zelvo://open?x=1"}));
  EXPECT_EQ(starts[0].cwd, "/home/u");
}

TEST_F(SingleInstance, ASocketLeftByADeadInstanceIsTakenOver) {
  {
    // A bound socket file with nobody listening: what a crashed instance leaves.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  auto first = claim({"korth"});
  EXPECT_EQ(first.outcome, Outcome::First) << first.error;
  // `first` is still in scope here, so it is this call, not a destructor, that frees the path for
  // the claim below.
  first.listener->release();
  EXPECT_FALSE(std::filesystem::exists(socket)) << "released: the next start becomes the first";
  EXPECT_EQ(claim({"korth"}).outcome, Outcome::First);
}

}  // namespace
