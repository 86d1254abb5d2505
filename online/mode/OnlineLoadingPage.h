#pragma once
// The local page the hosted service pages are reached through, and the addresses built on it.

#include <string>

/// `<folder>/Content/online-page-loading.htm`, written there with its picture when missing; false
/// when either could not be written (a page left from an earlier run is used as it is).
bool WriteLoadingPage(const std::u16string& tempFolder, std::u16string& pagePath);
/// The loading page's address that goes on to the target: "file:...htm?GOTO_URL=" and the target.
std::u16string LoadingPageAddress(const std::u16string& pagePath, const std::u16string& target);

class COptions;
class QString;
/// The folder of the loading page for the options' online folder; empty without options.
QString LoadingPageFolder(COptions* options);
