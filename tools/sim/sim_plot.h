// The progression curves of a run as a PNG: per account, the server's chip balance, the exp and
// the level after each round.
#pragma once

#include <filesystem>
#include <string>

#include "sim_report.h"

namespace sim {

bool WritePlot(const SimReport& report, const std::filesystem::path& path, std::string* error);

}  // namespace sim
