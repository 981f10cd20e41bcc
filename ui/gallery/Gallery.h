#pragma once

// Shows every control of the toolkit in a window of the chosen idiom.
//   --idiom 0|1        phone or tablet (else the MARLOW_IDIOM setting)
//   --page N           the tab to show first (0 controls, 1 form, 2 table)
//   --open WHAT        opens msg, input, menu or popover over the page
//   --landscape        turns the window on its side
//   --screenshot FILE  saves a picture of the window to FILE and quits
int runGallery(int argc, char **argv);
