// Kills the real game process (SIGKILL, as the system ends an app) at moments around a choice and
// checks what the database holds then, and that the restarted game goes on with the choice made
// exactly once. The game runs headless under the driver on a small story of the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/StoryFolder.h"

using namespace velna::testing;
using nlohmann::json;

namespace {

// Going through a vector makes even a single id an array: children({11}) gives [11].
json children(std::initializer_list<int64_t> ids) {
    return json(std::vector<int64_t>(ids));
}

// The question (11), answers 12 (counter + 1, branch 14) and 13 (branch 15), conditions on the
// counter leading to 18 (counted once) or 19 (counted otherwise), the end (20).
StoryFolder counterStory() {
    // The outer braces make an array holding one object, so answer 12 carries a list with a single
    // change. The two conditions are complements on variable 2, which starts at "0": one add gives
    // 1 and opens the way through 16 to 18, while a lost add (0) or a repeated one (2) goes
    // through 17 to 19.
    json add = json::array({{{"variable_id", 2}, {"change_type", "add"}, {"change_val", 1}}});
    return StoryFolder(
        {
            storyNode(10, "start", {{"text_id", "t_start"}, {"children", children({11})}}, "open"),
            storyNode(11, "text",
                      {{"text_id", "t_ask"}, {"delay_writing", 1}, {"children", children({12, 13})}}),
            storyNode(12, "decision", {{"text_id", "t_a"}, {"children", children({14})}, {"variables", add}}),
            storyNode(13, "decision", {{"text_id", "t_b"}, {"children", children({15})}}),
            storyNode(14, "text",
                      {{"text_id", "t_a"}, {"delay_writing", 1}, {"children", children({16, 17})}}),
            storyNode(15, "text",
                      {{"text_id", "t_b"}, {"delay_writing", 1}, {"children", children({16, 17})}}),
            storyNode(16, "condition",
                      {{"variable_id", 2},
                       {"condition_type", "eq"},
                       {"condition_value", 1},
                       {"children", children({18})}}),
            storyNode(17, "condition",
                      {{"variable_id", 2},
                       {"condition_type", "ne"},
                       {"condition_value", 1},
                       {"children", children({19})}}),
            storyNode(18, "text",
                      {{"text_id", "t_once"}, {"delay_writing", 1}, {"children", children({20})}}),
            storyNode(19, "text",
                      {{"text_id", "t_wrong"}, {"delay_writing", 1}, {"children", children({20})}}),
            storyNode(20, "chapterend"),
        },
        {{{"id", 2}, {"name", "counter"}, {"value", "0"}, {"type", "decision"}}},
        {{"t_start", "Start"},
         {"t_ask", "Which way?"},
         {"t_a", "Left"},
         {"t_b", "Right"},
         {"t_once", "Once."},
         {"t_wrong", "Wrong."}});
}

// The game binary under the driver, with pipes to its standard input and output.
class Game {
  public:
    Game(const std::filesystem::path& app, const std::filesystem::path& data, int64_t startMs) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        // The child turns its pipe ends into standard input and output before the exec, which
        // keeps them. The parent's ends stay in m_in and m_out.
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            // If the child kept its own copy of the writing end, it would never see the end of its
            // input, even after the test closes m_in.
            close(in[1]);
            close(out[0]);
            std::string bin = std::string(std::getenv("VELNA_BIN_DIR")) + "/velna";
            std::string start = std::to_string(startMs);
            execl(bin.c_str(), bin.c_str(), "--driver", "--recorder", "--offline", "--app-dir", app.c_str(),
                  "--data-dir", data.c_str(), "--start-time", start.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the exit handlers copied
            // from the test process; the parent then reads the end of the stream and waitFor
            // throws.
            _exit(127);
        }
        // The parent has to drop its copy of out[1] as well, or read would not report the end of
        // the stream once the game is dead.
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Game() {
        // kill() and quit() set m_pid to -1 when the process is reaped. The check matters because
        // a signal sent to pid -1 goes to every process the user may signal.
        if (m_pid > 0) kill();
        close(m_in);
        close(m_out);
    }

    void send(const json& command) {
        // dump() without an indent escapes line breaks inside strings, so the added one ends
        // exactly one command.
        std::string line = command.dump() + "\n";
        if (write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("write");
    }
    // The next event that pred accepts (events before it are read and dropped).
    template <typename Pred>
    json waitFor(Pred pred, int timeoutMs = 20'000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            // Takes whole lines only. A partial line stays in m_buffer until more bytes come, and
            // lines after the accepted event wait there for the next call.
            for (size_t nl; (nl = m_buffer.find('\n')) != std::string::npos;) {
                // With exceptions off, a line that is not JSON comes back as discarded and is
                // skipped.
                json e = json::parse(m_buffer.substr(0, nl), nullptr, false);
                m_buffer.erase(0, nl + 1);
                if (!e.is_discarded() && pred(e)) return e;
            }
            pollfd fd{m_out, POLLIN, 0};
            // The short poll lets the loop look at the deadline again while the game is silent. A
            // closed pipe also wakes it, and read then returns 0.
            if (poll(&fd, 1, 100) > 0) {
                char buf[4096];
                ssize_t n = read(m_out, buf, sizeof buf);
                if (n <= 0) throw std::runtime_error("the game ended");
                m_buffer.append(buf, static_cast<size_t>(n));
            }
        }
        throw std::runtime_error("no answer from the game");
    }
    // Runs a command and waits until it is done; the state event for "state".
    json run(const json& command) {
        send(command);
        json state;
        waitFor([&](const json& e) {
            if (e["event"] == "state") state = e;
            // An "error" for the command ends the wait like "done", so a refused command does not
            // throw here. The result stays null unless a state event came before that.
            return (e["event"] == "done" || e["event"] == "error") && e.value("cmd", "") == command["cmd"];
        });
        return state;
    }
    // Only for a game still running. Waiting for the process means its files are closed and its
    // locks released before the test opens the database.
    void kill() {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    void quit() {
        send({{"cmd", "quit"}});
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

  private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    // Output read from the pipe but not yet taken as an event; it lives across calls of waitFor.
    std::string m_buffer;
};

// The value of variable 2 and the statuses of nodes 12 (the answer picked) and 13 (the one left).
struct Stored {
    std::string counter, answer, other;
};

// Reads the database directly, after the game process is gone. A missing row makes at(0) throw,
// which fails the test.
Stored stored(const std::filesystem::path& data, const std::string& key) {
    auto con = openDirect(data / "assets" / "db" / "VelnaDB.db", key);
    auto value = con->execute("SELECT value FROM variables WHERE id = 2");
    auto a = con->execute("SELECT status FROM nodes WHERE id = 12");
    auto b = con->execute("SELECT status FROM nodes WHERE id = 13");
    return {value.rows.at(0)["value"].get<std::string>(), a.rows.at(0)["status"].get<std::string>(),
            b.rows.at(0)["status"].get<std::string>()};
}

}  // namespace

TEST(GameKill, AKillAtAnyMomentAroundAChoiceLeavesItMadeOnceOrNotAtAll) {
    struct Moment {
        const char* what;
        int realDelayMs;  // a kill while the game works on the pick (no wait for its answer), or -1
        int64_t storyMs;  // story time let pass after the pick before the kill
    } moments[] = {
        {"at once after the tap", 0, 0},          {"while the pick is written", 40, 0},
        {"just after the write", 150, 0},         {"after the pick", -1, 0},
        {"before the player's message", -1, 200}, {"during the hand-on", -1, 2000},
        {"after the pass-on", -1, 6000},
    };
    const int64_t start = 1'798'000'000'000;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        StoryFolder story = counterStory();
        // Declared outside the inner block, so the folder outlives the killed game and the second
        // one starts from what it left.
        TempDir data;
        {
            Game game(story.app, data.path(), start);
            for (int i = 0; i < 60; ++i) {
                if (!game.run({{"cmd", "state"}})["choices"].empty()) break;
                game.run({{"cmd", "advance"}, {"ms", 500}});
            }
            // The loop may also end by running out of its 60 tries, so the question is checked
            // once more before the pick.
            ASSERT_FALSE(game.run({{"cmd", "state"}})["choices"].empty());
            if (m.realDelayMs >= 0) {
                game.send({{"cmd", "choose"}, {"index", 0}});
                // Real time, not story time: the kill may land before, during or after the write,
                // so either outcome is accepted below.
                std::this_thread::sleep_for(std::chrono::milliseconds(m.realDelayMs));
            } else {
                game.run({{"cmd", "choose"}, {"index", 0}});
                if (m.storyMs) game.run({{"cmd", "advance"}, {"ms", m.storyMs}});
            }
            game.kill();
        }
        // Whatever the moment: the change and the answer's status are there together, or neither.
        Stored killed = stored(data.path(), story.key);
        if (killed.answer == "chosen") {
            EXPECT_EQ(killed.counter, "1");
            EXPECT_EQ(killed.other, "finished");
        } else {
            EXPECT_EQ(killed.answer, "open");
            EXPECT_EQ(killed.counter, "0");
            EXPECT_EQ(killed.other, "open");
        }
        if (m.realDelayMs < 0) {
            EXPECT_EQ(killed.answer, "chosen") << "the pick was written before the game answered";
        }

        // The game restarted plays on (answering the same if it asks again) to the end.
        Game game(story.app, data.path(), start + 120'000);
        int asked = 0;
        json s;
        // State is read before each step, so s keeps the last one seen and can still be checked
        // after the game has quit.
        for (int i = 0; i < 120; ++i) {
            s = game.run({{"cmd", "state"}});
            if (!s["current"].empty() && s["current"][0]["id"] == 20) break;
            if (!s["choices"].empty()) {
                ++asked;
                game.run({{"cmd", "choose"}, {"index", 0}});
            }
            game.run({{"cmd", "advance"}, {"ms", 1000}});
        }
        game.quit();
        ASSERT_EQ(s["current"][0]["id"], 20) << s.dump();
        // A pick that survived must not be offered again (0). A lost one is asked for once, and a
        // second question would make this 2.
        EXPECT_EQ(asked, killed.answer == "chosen" ? 0 : 1)
            << "asked again only when the pick was lost whole";
        auto con = openDirect(data.path() / "assets" / "db" / "VelnaDB.db", story.key);
        // Both paths end at 1: either the change survived the kill, or it was made on the second
        // run from 0. A change applied twice would leave 2 and finish node 19 instead of 18.
        EXPECT_EQ(con->execute("SELECT value FROM variables WHERE id = 2").rows.at(0)["value"], "1");
        EXPECT_EQ(con->execute("SELECT status FROM nodes WHERE id = 18").rows.at(0)["status"], "finished");
        EXPECT_EQ(con->execute("SELECT status FROM nodes WHERE id = 19").rows.at(0)["status"], "closed");
    }
}
