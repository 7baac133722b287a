// The command line of velna-server: serve, credit, devices, events, publish and help. Every command
// works on one data folder; nothing has to be set up before the first serve.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velna::server {

class ServerCli {
public:
    // Runs one command; returns the process exit code. Output goes to out, errors to err.
    static int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    // publish: copies an update folder under updates/prod/ of the data folder and appends it to the
    // update list. Returns an error message, or an empty text on success.
    static std::string publish(const std::string& updateDir, const std::string& dataDir, bool restart,
                               const std::string& configName, const std::string& name);
};

}  // namespace velna::server
