// ctest fixture: `start FILE` starts a throwaway PostgreSQL cluster and writes its connection string
// and folder to FILE (or "unavailable: why" when PostgreSQL cannot run here, so the tests skip);
// `stop FILE` stops and deletes that cluster.
#include <cstdio>
#include <fstream>
#include <string>

#include "postgres_cluster.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: postgres_fixture start|stop FILE\n");
    return 2;
  }
  std::string command = argv[1], file = argv[2];
  if (command == "start") {
    e2e_test::PostgresCluster cluster;
    std::string why;
    std::ofstream out(file, std::ios::trunc);
    if (!cluster.Start(&why)) {
      out << "unavailable: " << why << "\n";
      std::fprintf(stderr, "postgres_fixture: %s\n", why.c_str());
      return 0;
    }
    out << cluster.Url() << "\n" << cluster.dir << "\n";
    cluster.Release();
    return 0;
  }
  if (command == "stop") {
    std::ifstream in(file);
    std::string url, dir;
    std::getline(in, url);
    std::getline(in, dir);
    if (!dir.empty()) {
      e2e_test::PostgresCluster cluster;
      cluster.Adopt(dir);
    }
    std::remove(file.c_str());
    return 0;
  }
  std::fprintf(stderr, "postgres_fixture: unknown command %s\n", command.c_str());
  return 2;
}
