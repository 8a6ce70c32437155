/*
 * Runs the helper as a child process, kills it in the middle of its third frame and reopens its
 * store file to see which writes survived. Two pipes keep the processes in step: the helper's
 * printed lines tell the test how far it has got, and its open stdin keeps it waiting for the
 * kill.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/prefs/pref_store.hpp"
#include "testing/temp_dir.hpp"

extern char** environ;

namespace {

using engine::PrefStore;

// Reads one line from `fd`, without the newline; "" at end of file.
std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    // Reading single bytes leaves whatever follows the newline in the pipe for the next call.
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

TEST(PrefStoreDurability, AKilledProcessKeepsEveryFrameItEnded) {
    TempDir dir;
    const std::filesystem::path file = dir / "prefs.db";

    int to_child[2];
    int from_child[2];
    // dup2 clears close-on-exec, so the helper keeps just its stdin and stdout, not stray copies
    // of the pipe ends.
    ASSERT_EQ(pipe2(to_child, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(from_child, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    std::string helper = PREFS_CRASH_HELPER;
    std::string file_arg = file.string();
    char* argv[] = {helper.data(), file_arg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a helper that dies early gives end of file
    // instead of blocking ReadLine forever.
    close(to_child[0]);
    close(from_child[1]);
    ASSERT_EQ(spawned, 0) << helper;

    EXPECT_EQ(ReadLine(from_child[0]), "committed");
    EXPECT_EQ(ReadLine(from_child[0]), "pending");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Closed only after the kill, since end of file on stdin would let the helper exit normally.
    close(to_child[1]);
    close(from_child[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    // The helper never closed its store, so its frames are only in the write-ahead log.
    EXPECT_GT(std::filesystem::file_size(dir / "prefs.db-wal"), 0u);

    PrefStore store(file, [](const std::string& line) { ADD_FAILURE() << line; });
    // The first frame wrote 1250 and the second 1300.
    EXPECT_EQ(store.GetInt("ScoreOfTheHighes"), 1300);
    EXPECT_EQ(store.GetFloat("volume"), 0.1f);
    EXPECT_EQ(store.GetString("player"), "Zoë \"the\" popper");
    EXPECT_FALSE(store.HasKey("doomed"));
    // "unfinished" belonged to a frame that never ended; whether it made it is not promised.
    std::string kept;
    for (const auto& [key, value] : store.Values())
        kept += key + " ";
    RecordProperty("keys_after_kill", kept);
}

}  // namespace
