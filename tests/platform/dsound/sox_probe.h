// Measuring sound with sox: a shell helper and the numbers of `sox ... stat`.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace krv_sox {

inline std::string Run(const std::string &cmd) {
  std::string out;
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The values of `sox <input> -n <effects> stat`, by their labels
// ("RMS     amplitude" becomes "RMS amplitude").
inline std::map<std::string, double> Stat(const std::string &input, const std::string &effects = "") {
  std::map<std::string, double> v;
  std::istringstream in(Run("sox " + input + " -n " + effects + " stat"));
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string label;
    std::istringstream words(line.substr(0, colon));
    std::string w;
    while (words >> w) label += (label.empty() ? "" : " ") + w;
    try {
      v[label] = std::stod(line.substr(colon + 1));
    } catch (...) {
    }
  }
  return v;
}

inline double Rms(const std::string &input, const std::string &effects = "") {
  auto s = Stat(input, effects);
  return s.count("RMS amplitude") ? s["RMS amplitude"] : -1.0;
}

inline double Frequency(const std::string &input, const std::string &effects = "") {
  auto s = Stat(input, effects);
  return s.count("Rough frequency") ? s["Rough frequency"] : -1.0;
}

}  // namespace krv_sox
