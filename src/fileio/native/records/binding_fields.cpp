// Binding-table entries and container template files, as every native
// version keeps them.

#include "fileio/native/records/binding_fields.h"

#include <cstring>

#include "base/hook_new.h"
#include "base/path_utils.h"
#include "fileio/native/codec/ozm_io.h"
#include "geometry/shading/binding_table.h"
#include "objects/container.h"
#include "objects/status.h"
#include "platform/confined_folder.h"

namespace {
// Every dot-separated part names one plain entry inside the templates folder.
bool PlainTemplateName(const char* name)
{
    // Null and empty names stop here, so the loop below starts with text to cut.
    if (!name || !*name) return false;
    const char* part = name;
    for (;;)
    {
        const char* dot = std::strchr(part, '.');
        OzmString piece;
        // The last part has no dot after it and runs to the end of the name: "rigs.arm" is tested
        // as "rigs" and then as "arm".
        piece.Append(part, dot ? size_t(dot - part) : std::strlen(part));
        const char* text = piece.Buffer();
        // Backslash and colon are tested here as well, because Windows reads them as a folder
        // separator and a drive mark. One bad part refuses the whole name.
        if (!OzmPlatformIsPlainName(text) || std::strchr(text, '\\') || std::strchr(text, ':')) return false;
        if (!dot) return true;
        part = dot + 1;
    }
}

// The file of a dotted template name: its last part and ".template".
OzmString TemplateFileName(const char* name)
{
    // "rigs.arm" gives "arm.template" and plain "arm" gives the same, so the leading parts do not
    // show in the file name. Reading and embedding both name files through this function and have
    // to agree.
    const char* last = std::strrchr(name, '.');
    OzmString file(last ? last + 1 : name);
    file += ".template";
    return file;
}

// Leaves a warning and no error code, so the rest of the read goes on without this template.
void RefuseTemplateName(OzmStatus& status, const char* name)
{
    OzmString warning("Container template not extracted: \"");
    warning += name;
    warning += "\" is not a plain name inside the templates folder";
    status.AddWarning(warning.Buffer());
}

// Extracts occurrence index of "Content" as the template file of name;
// the path of the file in folder, or empty when nothing was placed.
OzmString ExtractTemplate(OzmIO& io, OzmStatus& status, const char* name, int index, OzmObject* owner, bool& extracted)
{
    // Cleared first, so that the early returns below report false.
    extracted = false;
    // The name comes from the file being read or from a template it carried, so it is tested
    // before the folder lookup and the path building use it.
    if (!PlainTemplateName(name))
    {
        RefuseTemplateName(status, name);
        return OzmString();
    }
    OzmString folder = io.GetTemplatesFolder(name, true);
    if (folder.IsEmpty()) return OzmString();
    const OzmString file = TemplateFileName(name);
    OzmString path = OzmPathUtils::Bind(folder.Buffer(), file.Buffer(), false);
    OzmString relative = file;
    // The field is opened after the folder and name are settled, so the returns above have no
    // field to end.
    if (!io.BeginFieldReadAt("Content", index)) return OzmString();
    bool written = false;
    extracted = io.ExtractEmbeddedFile(path, relative, folder.Buffer(), written, owner);
    io.EndFieldRead();
    // A slash is added when the folder does not end in one: "out" and "out/" both give
    // "out/arm.template".
    const char last = folder.GetLen() ? folder.Buffer()[folder.GetLen() - 1] : '\0';
    if (last != '/' && last != '\\') folder += "/";
    folder += file;
    return folder;
}
}  // namespace

void OzmReadBindingEntryFields(OzmIO& io, OzmBindingTableBase& table)
{
    const int count = io.GetFieldInstanceCount("Entry");
    for (int i = 0; i < count; ++i)
    {
        // An occurrence that cannot be opened adds no entry to the table.
        if (!io.BeginFieldReadAt("Entry", i)) continue;
        OzmBindingTableEntry& entry = table.AddNewEntry();
        // Values the field does not hold stay empty strings: a field with two values sets the
        // source and its type and leaves the destination and its type empty. The pointers lead
        // into texts, which has to live until the setters below have run.
        const char* values[4] = {"", "", "", ""};
        OzmString texts[4];
        for (int v = 0; v < 4 && io.GetRemainingValueCount() > 0; ++v)
        {
            texts[v] = io.ReadValueString();
            values[v] = texts[v].Buffer();
        }
        entry.SetSource(values[0]);
        // The flag picks the side the type belongs to: true for the source, false for the
        // destination.
        entry.SetEntryType(values[1], true);
        entry.SetDestination(values[2]);
        entry.SetEntryType(values[3], false);
        io.EndFieldRead();
    }
}

// The four values go out in the order OzmReadBindingEntryFields takes them by position; changing
// one function alone would swap sources, types and destinations.
void OzmWriteBindingEntryFields(OzmIO& io, const OzmBindingTableBase& table)
{
    for (size_t i = 0; i < table.GetEntryCount(); ++i)
    {
        const OzmBindingTableEntry& entry = table.GetEntry(i);
        io.BeginFieldWrite("Entry");
        io.WriteValueString(entry.GetSource());
        io.WriteValueString(entry.GetEntryType(true));
        io.WriteValueString(entry.GetDestination());
        io.WriteValueString(entry.GetEntryType(false));
        io.EndFieldWrite();
    }
}

// ---- Containers ------------------------------------------------------------------------

void OzmExtractContainerFiles(OzmIO& io, OzmStatus& status, OzmContainer& container)
{
    const int contents = io.GetFieldInstanceCount("Content");
    if (contents == 0) return;
    const OzmString name = container.TemplateName.Get();
    bool extracted = false;
    // Occurrence 0 is the container's own template, which OzmEmbedContainerFiles writes first; the
    // extended templates follow from occurrence 1.
    const OzmString path = ExtractTemplate(io, status, name.Buffer(), 0, &container, extracted);
    OzmContainerTemplate* own = container.mContainerTemplate;
    if (path.IsEmpty() || !own) return;
    own->ContainerTemplatePath.Set(&path, eOzmString);
    OzmArray<OzmString*> extended;
    // The extended names are known once the extracted file is parsed, so the first template has to
    // be placed before the others can be.
    own->ParseTemplateFile(path.Buffer(), extended);
    for (int i = 0; i < extended.GetCount(); ++i)
    {
        // Name i goes with "Content" i + 1. With three contents and four names, names 0 and 1 take
        // contents 1 and 2, and the other two are not extracted.
        if (i + 1 < contents) ExtractTemplate(io, status, extended.GetAt(i)->Buffer(), i + 1, &container, extracted);
        // The parsed strings are this function's to delete, so this runs for names without a
        // "Content" too.
        OzmHookDelete(extended.GetAt(i));
    }
}

void OzmEmbedContainerFiles(OzmIO& io, OzmContainer& container)
{
    const OzmString path = container.TemplatePath.Get();
    // A container without a template path writes no "Content", and the reader then returns at its
    // count of zero.
    if (path.IsEmpty()) return;
    io.BeginFieldWrite("Content");
    io.EmbedFile(path.Buffer(), io.GetRelativePath(path.Buffer()), &container);
    io.EndFieldWrite();
    // The templates it extends lie beside it, each under its last name part.
    OzmContainerTemplate* own = container.mContainerTemplate;
    // Without a template object the container's own file is the one "Content" written.
    if (!own) return;
    const OzmString folder = OzmPathUtils::GetFolderName(path.Buffer());
    for (int i = 0; i < own->GetExtendTemplateCount(); ++i)
    {
        // The extended files go out in the template's own order, because the reader pairs contents
        // with names by position.
        const OzmString file = TemplateFileName(own->GetExtendTemplateName(i));
        const OzmString extended = OzmPathUtils::Bind(folder.Buffer(), file.Buffer(), false);
        io.BeginFieldWrite("Content");
        io.EmbedFile(extended.Buffer(), io.GetRelativePath(extended.Buffer()), own);
        io.EndFieldWrite();
    }
}
