// Watches a rectangle of an X screen for the page's accent colour and says
// when it first shows: how the popup figures script knows a card is painted.
//   popup_probe X Y W H TIMEOUT_S
// Prints "<unix time with fraction> <cx> <cy>" once at least MIN_PIXELS
// accent pixels are on screen (cx, cy: the middle of the widest accent rows,
// which is the primary button), or exits 1 on timeout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

enum { MIN_PIXELS = 2000, ROW_MIN = 80, TOLERANCE = 8 };

static double now(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

static int near(int a, int b) { return a - b <= TOLERANCE && b - a <= TOLERANCE; }

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: popup_probe X Y W H TIMEOUT_S\n");
    return 2;
  }
  int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  double end = now() + atof(argv[5]);
  Display *d = XOpenDisplay(NULL);
  if (!d) return 2;
  Window root = DefaultRootWindow(d);
  while (now() < end) {
    XImage *img = XGetImage(d, root, x, y, w, h, AllPlanes, ZPixmap);
    if (img) {
      long count = 0;
      int top = -1, bottom = -1, left = w, right = -1;
      for (int j = 0; j < h; j++) {
        int row = 0, rl = w, rr = -1;
        for (int i = 0; i < w; i++) {
          unsigned long p = XGetPixel(img, i, j);
          int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
          if (near(r, 0x1e) && near(g, 0x5b) && near(b, 0x49)) {
            row++;
            if (i < rl) rl = i;
            if (i > rr) rr = i;
          }
        }
        count += row;
        if (row >= ROW_MIN) {
          if (top < 0) top = j;
          bottom = j;
          if (rl < left) left = rl;
          if (rr > right) right = rr;
        }
      }
      XDestroyImage(img);
      if (count >= MIN_PIXELS && top >= 0) {
        printf("%.3f %d %d\n", now(), x + (left + right) / 2, y + (top + bottom) / 2);
        return 0;
      }
    }
    usleep(5000);
  }
  return 1;
}
