// The faults import finds in its CSV files, each told as
// FILE:LINE: column NAME: what; the first ones listed, the rest counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bdatos_cmd::importa {

class Faltas {
 public:
  static constexpr std::size_t kListadas = 20;

  void Pon(const std::string& fichero, int64_t linea, const std::string& columna,
           const std::string& que);
  int64_t total() const { return total_; }
  // The listed faults on stderr, and how many more there are.
  void Dice() const;

 private:
  std::vector<std::string> lista_;
  int64_t total_ = 0;
};

}  // namespace bdatos_cmd::importa
