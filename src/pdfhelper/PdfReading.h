#pragma once

#include "pdf/PdfProtocol.h"

#include <functional>

namespace Lunovex {

// The PDF helper's own work, with Poppler. Linked into the helper process only: the program never
// opens a PDF itself.

// The helper reads a file it was handed open (fd, which stays open and is read from its start); the
// path forms open it first, for the benchmarks and the tests.

// What the PDF is (opens with a page, locked by a password, not a PDF Poppler reads) and what it says
// of its article, its number of pages included.
PdfReport ExaminePdf(int fd);
PdfReport ExaminePdf(const QString& path);

// Hands each page's text to page(number, text), in order, the first firstPages of them only when it is
// not 0; false when the file cannot be read (or is locked), with *why said.
bool ReadPdfPages(int fd, const std::function<void(int page, const QString& text)>& page, QString* why,
                  int firstPages = 0);

// The XMP packet's bytes, read from its stream a block at a time and given up on (nothing returned)
// as soon as it passes LongestXmp(): a packet compressed a thousand to one is never inflated whole.
QByteArray BoundedXmpPacket(int fd);

} // namespace Lunovex
