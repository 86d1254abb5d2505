#pragma once
// What the finish page does with a run's outputs: the clipboard document of their image tags,
// and showing an output in the file manager.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace batchwizard {

/// A file URL of an absolute path, every byte outside the unreserved set and "/" percent-encoded.
QString FileUrl(const std::u16string& path);
/// The fragment: one image tag per output, their sources HTML-escaped file URLs.
std::string HtmlFragment(const std::vector<std::u16string>& outputs);
/// The clipboard's HTML document with its byte offsets ("%04d"), as UTF-8 ended by a zero byte.
std::string MakeHtmlClipboardData(const std::vector<std::u16string>& outputs);
/// Places the document on the clipboard (as HTML and as the registered "HTML Format").
void CopyOutputsAsHtml(const std::vector<std::u16string>& outputs);

/// Calls the file manager's ShowItems with the URIs; false when it did not answer. Tests
/// replace it.
using ShowItemsCall = std::function<bool(const QStringList& uris)>;
void SetShowItemsCall(ShowItemsCall call);
/// Opens a folder's window without the file manager's service; tests replace it.
using OpenFolderCall = std::function<bool(const QString& folder)>;
void SetOpenFolderCall(OpenFolderCall call);
/// Shows the file selected in the file manager, else opens its folder.
bool ShowOutputFile(const std::u16string& path);

} // namespace batchwizard
