#pragma once

#include "store/LibraryStore.h"

#include <QString>

namespace Lunovex {

class DownloadItem;

// A row's key in the library: its DOI, else its PDF address; of a row with alternative addresses
// ("a|b", rotated by 重新下载) the same one whichever comes first.
QString LibraryKeyOf(const DownloadItem& item);

// The DOI of a row's article, from the address its title linked to, else from its PDF address;
// empty when neither names one.
QString ArticleDoi(const DownloadItem& item);
// The article's web address: the one its title linked to, else the PDF's.
QString ArticleWebAddress(const DownloadItem& item);

} // namespace Lunovex
