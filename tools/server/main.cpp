// velna-server: the reference game server. See `velna-server --help`.
#include <iostream>

#include "ServerCli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return velna::server::ServerCli::run(args, std::cout, std::cerr);
}
