#pragma once

constexpr int kDocumentPathSize = 1000;

// Writes the home folder's "Documents" followed by "/" into out (kDocumentPathSize bytes), then
// name when one is given: getDocumentPath(buf, "config.dat") gives ".../Documents/config.dat",
// getDocumentPath(buf, nullptr) gives ".../Documents/". Texts are cut to fit.
void getDocumentPath(char *out, const char *name);
