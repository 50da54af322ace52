#pragma once
// Binding-table and binding-operator entries ("Entry": source, its type,
// destination, its type) and the template files a container embeds
// ("Content"), the same in every native version.

class OzmBindingTableBase;
class OzmContainer;
class OzmIO;
class OzmStatus;

// One new entry per "Entry" field of the current block, in file order.
void OzmReadBindingEntryFields(OzmIO& io, OzmBindingTableBase& table);
void OzmWriteBindingEntryFields(OzmIO& io, const OzmBindingTableBase& table);
// The "Content" fields into the templates folder, each under its template's
// plain file name only (a name that would leave the folder is refused with
// a warning); the container's template then names the extracted file.
void OzmExtractContainerFiles(OzmIO& io, OzmStatus& status, OzmContainer& container);
// The template file and the files of the templates it extends, each as one
// "Content" field.
void OzmEmbedContainerFiles(OzmIO& io, OzmContainer& container);
