// Where output sample i of n falls in a source of m samples for the top-left aligned bilinear
// resampling: the cell x0 (at most m - 1) and the fraction past it, i m / n - x0 in doubles. The
// plain and the row forms take their positions from here, so they weigh every sample alike.
#pragma once

inline void BilinearPosition(int i, int m, int n, int& x0, double& fraction) {
  const double x = static_cast<double>(i) * m / n;
  x0 = static_cast<int>(x);
  if (x0 > m - 1) x0 = m - 1;
  fraction = x - x0;
}
