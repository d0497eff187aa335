#include "output/file_print.h"

#include <QPrinter>
#include <cstring>

#include "platform/replace_file.h"

namespace kvx {

bool FilePrint::PrintsToFile(const QPrinter& printer) { return !printer.outputFileName().isEmpty(); }

FilePrint::FilePrint(const QPrinter& printer)
    : target_(printer.outputFileName().toStdString()), buffer_(&bytes_) {
    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    // The pages measure as on the printer the dialog set up.
    writer_->setPdfVersion(printer.pdfVersion());
    writer_->setResolution(printer.resolution());
    writer_->setPageLayout(printer.pageLayout());
    writer_->setTitle(printer.docName());
    writer_->setCreator(printer.creator());
}

FilePrint::~FilePrint() = default;

std::optional<std::string> FilePrint::Save() {
    buffer_.close();
    FileFailure failure;
    // No pages at all (a painter that never started) is a failed print, not
    // an empty file over the old one.
    if (bytes_.isEmpty()) failure.number = EIO;
    else if (ReplaceFileAtomically(target_, std::string_view(bytes_.constData(), static_cast<size_t>(bytes_.size())),
                                   &failure))
        return std::nullopt;
    return "Could not write " + target_ + ": " + std::strerror(failure.number ? failure.number : EIO);
}

}  // namespace kvx
