#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The process-wide document state that the application delegate holds and
// several parts of the program read. The file records are paths until the
// photo file record lands.
struct AppDocumentState {
    QString selectedImageFile;               // the opened file; empty while nothing is open
    QString selectedImageFileToProccessing;  // the preview-size engine input
    QStringList arraySelectedImagesToProcess;
    bool isUiDisabled = true;                // painting on the picture is disabled
    qint64 pixelsProcessRate = 0;            // engine speed, pixels a second; 0 = not measured
};
