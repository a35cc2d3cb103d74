// 1-based views over the host's arrays, so code reads like the tables it
// implements: Array1<double> x(ptr); x(k) is element k (k = 1 is ptr[0]).
#pragma once

#include <cstdint>

namespace qev {

template <typename T>
class Array1 {
 public:
  constexpr explicit Array1(T* data) noexcept : data_(data) {}
  constexpr T& operator()(int64_t k) const noexcept { return data_[k - 1]; }
  // Address of element k, for handing a slice or a cell to the host.
  constexpr T* at(int64_t k) const noexcept { return data_ + (k - 1); }
  constexpr T* data() const noexcept { return data_; }

 private:
  T* data_;
};

template <typename T>
Array1(T*) -> Array1<T>;

}  // namespace qev
