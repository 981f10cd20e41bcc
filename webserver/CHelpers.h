#pragma once

// Small C helpers shared by the web server's layers.

// Copies text into out (capacity bytes), cut to fit and always terminated; null copies "".
void copyText(char *out, int capacity, const char *text);
// Milliseconds of the steady clock: for time-outs and ages, never for dates.
long long nowMs();
