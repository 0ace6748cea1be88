#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
  CLI::App app{"kvhost: the ERP host for the device and fiscal libraries"};
  CLI11_PARSE(app, argc, argv);
  return 0;
}
