#pragma once
// The print dialog's questions about the file it is to print to. The
// toolkit's dialog asks them in boxes that read markup and puts the name into
// them as written; a name can hold markup that makes such a box read a device
// without end. Here they are asked in the program's plain boxes instead, with
// the toolkit's words and defaults, and the dialog's other checks still follow.
// Its button for browsing to the file opens the program's own save dialog,
// whose list cannot rename or delete, in place of the toolkit's.
class QPrintDialog;

namespace kvx {

// Takes the file questions and the browsing over for a print dialog not yet shown.
void AskPrintFileQuestionsPlainly(QPrintDialog& dialog);

}  // namespace kvx
