#pragma once

#include <QPixmap>
#include <QSize>

// The product picture of the login and About windows, drawn rather than
// shipped; the name always fits the width.
QPixmap productArtwork(const QSize &size);
