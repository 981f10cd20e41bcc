/*
 * Starts the gallery and returns its exit code.
 */
#include "ui/gallery/Gallery.h"

int main(int argc, char **argv)
{
    return runGallery(argc, argv);
}
