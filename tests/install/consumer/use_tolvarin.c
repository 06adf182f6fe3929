/* Calls Tolvarin: the mean of raw samples, and the invalid result. */
#include <stdio.h>

#include <tolvarin/tolvarin.h>

int main(void) {
  const int16_t samples[4] = {10, 20, 30, 41};
  const double mean = CalAverage(samples, 4);
  const double none = CalAverage(samples, 0);
  printf("CalAverage = %.4f, empty = %.1f\n", mean, none);
  return mean == 25.25 && none == -1.0 ? 0 : 1;
}
