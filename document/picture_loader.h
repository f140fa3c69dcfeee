#pragma once

#include "platform/picture.h"

#include <QString>
#include <QStringList>

// The picture of a file's first image, turned upright by its EXIF
// orientation (a HEIF file by its own transformations) and converted to sRGB
// when it carries a colour profile, so everything after loading works on
// what a person sees. The file is read once (see PictureSource).
// A null picture, and the reason in reason, when the file cannot be read.
Picture loadPictureUpright(const QString& path, QString* reason = nullptr);

// The same, and in warning why a picture that does open is not whole (see
// pictureDamageWarning); empty for a sound file or when nothing opened.
Picture loadPictureUpright(const QString& path, QString* reason, QString* warning);

// Lets the reader allocate pictures of up to 2 GB, so a 100-megapixel photo
// opens; every reader of photos calls it first.
void raisePictureAllocationLimit();

// Whether Tonelift opens files of this extension (one in kOpenedPictureFormats),
// compared in lower case.
bool isReadablePictureExtension(const QString& extension);

// The extensions and the distinct labels of kOpenedPictureFormats, in its order.
QStringList openedPictureExtensions();
QStringList openedPictureLabels();

// Whether this build has a decoder for files of this extension, the table aside.
bool hasDecoderForExtension(const QString& extension);

// Some codec libraries print their complaints about a broken file straight to
// stderr (libpng's errors through Qt's PNG reader, for one), past any message
// handler. A program that promises one line per failure turns this on: loads
// then collect that text and add it to their reason instead. Off by default,
// as it redirects the process's stderr while a picture is decoded.
void setCodecMessagesCollected(bool on);

// Collects what is printed on stderr while it lives, when collecting is on
// (nested ones share the outermost's store); text() ends the collecting and
// gives what was printed since this one began, as one line.
class CodecMessages {
public:
    CodecMessages();
    ~CodecMessages();
    CodecMessages(const CodecMessages&) = delete;
    CodecMessages& operator=(const CodecMessages&) = delete;
    QString text();

private:
    bool active_ = false;
    long start_ = 0;
};
