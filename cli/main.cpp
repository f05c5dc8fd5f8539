#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/app_dir.h"
#include "cli/run_command.h"

int main(int argc, char** argv) {
  CLI::App app{"Vanehold: online backup and sync of your folders"};
  app.require_subcommand(1);
  std::string app_dir_option;
  app.add_option("--app-dir", app_dir_option,
                 "Data folder (configuration, databases, cache); default $XDG_DATA_HOME/vanehold");

  CLI::App* run = app.add_subcommand("run", "Run the client until SIGTERM or SIGINT");
  bool headless = false;
  run->add_flag("--headless", headless, "Run without a display (the tray comes later)");

  CLI11_PARSE(app, argc, argv);

  std::string app_dir = vh::cli::ResolveAppDir(app_dir_option);
  if (app_dir.empty()) {
    std::fprintf(stderr, "vanehold: cannot use the data folder \"%s\"\n", app_dir_option.c_str());
    return vh::cli::kExitFailure;
  }
  if (run->parsed()) return vh::cli::RunHeadless(app_dir);
  return vh::cli::kExitFailure;
}
