/* Calls Spectrel: a sine of amplitude 2 on bin 2 of a 16-point block. */
#include <math.h>
#include <stdio.h>

#include <spectrel/spectrel.h>

int main(void) {
  double x[16];
  double out[8];
  for (int i = 0; i < 16; ++i) x[i] = 2.0 * sin(2.0 * 3.14159265358979323846 * 2.0 * i / 16.0);
  if (dsoVXFFT(x, 16, SPECTREL_WINDOW_RECTANGULAR, out, 0) != 1) {
    puts("dsoVXFFT failed");
    return 1;
  }
  int ok = fabs(out[2] - 2.0) < 1e-9;
  for (int k = 0; k < 8; ++k)
    if (k != 2 && fabs(out[k]) > 1e-9) ok = 0;
  printf("bin 2 = %.6f\n", out[2]);
  /* Too short a block is refused. */
  if (dsoVXFFT(x, 1, SPECTREL_WINDOW_RECTANGULAR, out, 0) != 0) ok = 0;
  return ok ? 0 : 1;
}
