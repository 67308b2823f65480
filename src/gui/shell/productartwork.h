#pragma once

#include <QPixmap>
#include <QSize>

// The product picture of the login window, drawn rather than shipped.
QPixmap productArtwork(const QSize &size);
