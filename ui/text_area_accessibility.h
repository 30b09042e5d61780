#pragma once

namespace quirna {

// QScintilla's accessible interface tells assistive tools where the caret is after every
// repaint, counting the characters from the start of the document up to the caret: near the end
// of a gigabyte log that is seconds for each key press. Qt creates that interface even when no
// assistive tool listens (at the first show or focus event). After this call, while none
// listens, text areas get a plain accessible widget instead; as soon as a tool starts listening
// the plain ones are dropped, so that Qt asks QScintilla for its own again. Idempotent.
void UseQScintillaAccessibleOnlyForAssistiveTools();

} // namespace quirna
