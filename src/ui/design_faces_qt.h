// The faces the windows were designed with ("MS Sans Serif", "Tahoma"), made available to the
// program without any font configuration: where faces drawn to their metrics are installed
// (in the folder "fonts" beside the program, as on the disc, or Debian's fonts-wine,
// /usr/share/wine/fonts), they are loaded as the application's own faces,
// the bitmap face included that the system's font configuration usually rejects (but for
// screens scaled by more than 1, which its one pixel size does not fit). Elsewhere the
// substitutes that the application object names stand in.
#pragma once

#include <QString>
#include <QStringList>

// Loads the design faces, once per process, after the application object exists and on its
// thread; returns the families that were loaded (empty where the faces are not installed).
QStringList LoadDesignFaces();

// True when LoadDesignFaces loaded a face of the family.
bool DesignFaceLoaded(const QString& family);
