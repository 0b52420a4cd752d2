// telvaro-ebelge-xslt: applies one stylesheet to one document for the viewer and the CLI,
// inside the CPU-time and memory limits given on its command line. It talks over its
// standard input and output only; see commands/bounded_transform.hpp.
#include <unistd.h>

#include "commands/bounded_transform.hpp"

int main(int argc, char** argv) {
    return ebelge::commands::serve_transform_request(argc, argv, STDIN_FILENO, STDOUT_FILENO);
}
