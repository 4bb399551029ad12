// Throwaway PostgreSQL cluster for the ctest fixture and the scaled run and benchmark scripts.
// `start FILE [--durable] [--max-connections N] [--strict]` starts one and writes its connection string
// and folder to FILE; when PostgreSQL cannot run here it writes "unavailable: why" instead (the tests then
// skip) and exits 0, or 1 with --strict. `stop FILE` stops and deletes that cluster.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "postgres_cluster.h"

// Stops and deletes the cluster FILE names, if any.
static void StopListed(const std::string& file) {
  std::ifstream in(file);
  std::string url, dir;
  std::getline(in, url);
  std::getline(in, dir);
  if (dir.empty()) return;
  e2e_test::PostgresCluster cluster;
  cluster.Adopt(dir);  // stopped and deleted as it goes out of scope
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: postgres_fixture start FILE [--durable] [--max-connections N] [--strict]\n"
                 "       postgres_fixture stop FILE\n");
    return 2;
  }
  std::string command = argv[1], file = argv[2];
  if (command == "start") {
    e2e_test::PostgresCluster::Options options;
    bool strict = false;
    for (int i = 3; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--durable") {
        options.durable = true;
      } else if (a == "--strict") {
        strict = true;
      } else if (a == "--max-connections" && i + 1 < argc) {
        options.max_connections = std::atoi(argv[++i]);
      } else {
        std::fprintf(stderr, "postgres_fixture: unknown option %s\n", a.c_str());
        return 2;
      }
    }
    StopListed(file);  // one a previous start left (ctest --repeat runs the start again)
    e2e_test::PostgresCluster cluster;
    std::string why;
    std::ofstream out(file, std::ios::trunc);
    if (!cluster.Start(options, &why)) {
      out << "unavailable: " << why << "\n";
      std::fprintf(stderr, "postgres_fixture: %s\n", why.c_str());
      return strict ? 1 : 0;
    }
    out << cluster.Url() << "\n" << cluster.dir << "\n";
    cluster.Release();
    return 0;
  }
  if (command == "stop") {
    StopListed(file);
    std::remove(file.c_str());
    return 0;
  }
  std::fprintf(stderr, "postgres_fixture: unknown command %s\n", command.c_str());
  return 2;
}
