#pragma once
// The rich-text model on Qt's text document: the viewer's editor and the
// tester's breakdown box are QTextDocuments, their files are the model's.
#include <QTextFormat>
#include <string>

#include "output/core/rich_text.h"

class QTextDocument;

namespace kvx {

// Character property marking protected text (a bool).
inline constexpr int kProtectedTextProperty = QTextFormat::UserProperty + 1804;

void ToTextDocument(const rich::Document& doc, QTextDocument& out);
rich::Document FromTextDocument(const QTextDocument& doc);

// The document as a rich-text file's bytes, and back.
std::string DocumentToRtf(const QTextDocument& doc);
void RtfToDocument(std::string_view bytes, QTextDocument& out);

// Writes the document as a rich-text file through a temporary file renamed
// over path; false with a message in *error when it could not be written (the
// old file is then unchanged).
bool SaveRtfFile(const QTextDocument& doc, const std::string& path, std::string* error = nullptr);

}  // namespace kvx
