/*
 * Translates the type-specific part of control records between file bytes and plain structs. Each
 * reader takes its fields in file order and checks the reader's failure state at the end, so after
 * a false result the struct may be partly filled. The writer chooses the layout by the type held
 * in the variant and emits the same order, so a change to one side needs the same change on the
 * other. The string list is built from the list box layout followed by its own part.
 */
#include "engine/interface/controlrecords.h"

#include "engine/interface/gkifile.h"
#include "engine/interface/interface.h"

namespace {

constexpr size_t kOldNativeEditBytes = 18;

void WriteList(GKIRecordWriter& out, const GKListBoxRecord& r) {
  out.U32(GK_GKI_EXTENSION_MARK).U32(r.style).U32(r.itemHeight).U32(r.sortOrder);
  // The count is read back as a signed 16-bit value and a negative one is refused, so a list must
  // not exceed 32767 columns.
  out.U16(static_cast<uint32_t>(r.columns.size()));
  for (const GKListColumnRecord& c : r.columns) out.U32(c.width).U32(c.flags);
}

}  // namespace

bool GKReadNativeEditRecord(GKIRecordReader& in, GKNativeEditRecord& out) {
  const int32_t v = GKInterfaceFileVersion;
  if (v < GK_GKI_CHUNKED_RECORDS) {
    // These bytes are only stepped over, so out keeps the values it came with.
    in.Skip(kOldNativeEditBytes);
    return !in.Failed();
  }
  out.style = v >= GK_GKI_STYLE_WORD32 ? in.U32() : in.U16();
  out.textColour = in.U32();
  out.backgroundColour = in.U32();
  return !in.Failed();
}

bool GKReadListBoxRecord(GKIRecordReader& in, GKListBoxRecord& out) {
  // Read to move past it; its value is not compared.
  in.U32();  // the extension mark
  out.style = in.U32();
  out.itemHeight = in.U32();
  out.sortOrder = in.U32();
  const int16_t count = in.I16();
  // Each column takes 8 bytes: a count its data cannot hold is damage.
  if (in.Failed() || count < 0 || static_cast<size_t>(count) * 8 > in.Remaining()) {
    // Failing the reader as well lets callers that look only at its state see the damage.
    in.Fail();
    return false;
  }
  // Reached only with a count that the remaining data can hold, which bounds the allocation: 3
  // columns need 24 bytes, so with 20 left the function has already returned.
  out.columns.resize(static_cast<size_t>(count));
  for (GKListColumnRecord& c : out.columns) {
    c.width = in.U32();
    c.flags = in.U32();
  }
  return !in.Failed();
}

bool GKReadStringListRecord(GKIRecordReader& in, GKStringListRecord& out) {
  if (!GKReadListBoxRecord(in, out.list)) return false;
  return GKReadStringListPart(in, out);
}

// Leaves out.list alone, so the list box part must have been read from the same reader first.
bool GKReadStringListPart(GKIRecordReader& in, GKStringListRecord& out) {
  in.U32();  // the extension mark
  out.fontKind = in.U32();
  for (GKColourPairRecord& p : out.pairs) {
    p.text = in.U32();
    p.background = in.U32();
  }
  out.textFlags = in.U32();
  in.Text(out.fontName);
  return !in.Failed();
}

bool GKReadScrollBarRecord(GKIRecordReader& in, GKScrollBarRecord& out) {
  in.U32();  // the extension mark
  out.style = in.U32();
  out.buddy = in.U32();
  out.repeatRate = in.I16();
  out.lineStep = in.I16();
  for (uint32_t& s : out.partSequences) s = in.U32();
  return !in.Failed();
}

bool GKReadEditRecord(GKIRecordReader& in, GKEditRecord& out) {
  in.U32();  // the extension mark
  out.fontKind = in.U32();
  out.editStyle = in.U32();
  out.maxLength = in.U32();
  out.marginLeft = in.I16();
  out.marginTop = in.I16();
  out.marginRight = in.I16();
  out.marginBottom = in.I16();
  out.passwordChar = in.U8();
  for (uint32_t& c : out.colours) c = in.U32();
  const uint32_t length = in.U32();
  // Checked before length is used as a limit. For "abc" a length of 3 allows 4 bytes, the last
  // being the NUL.
  if (in.Failed()) return false;
  // The text ends with its NUL within length + 1 bytes (the length counts the
  // characters; a length that counts the NUL too reads the same).
  if (!in.Text(out.text, static_cast<size_t>(length) + 1)) return false;
  in.Text(out.fontName);
  return !in.Failed();
}

void GKWriteControlRecord(GKIRecordWriter& out, const GKControlRecord& record) {
  // An empty variant matches no branch and writes nothing.
  if (const auto* r = std::get_if<GKNativeEditRecord>(&record)) {
    out.U32(r->style).U32(r->textColour).U32(r->backgroundColour);
  } else if (const auto* r = std::get_if<GKListBoxRecord>(&record)) {
    WriteList(out, *r);
  } else if (const auto* r = std::get_if<GKStringListRecord>(&record)) {
    WriteList(out, r->list);
    out.U32(GK_GKI_EXTENSION_MARK).U32(r->fontKind);
    for (const GKColourPairRecord& p : r->pairs) out.U32(p.text).U32(p.background);
    out.U32(r->textFlags).Text(r->fontName.c_str());
  } else if (const auto* r = std::get_if<GKScrollBarRecord>(&record)) {
    out.U32(GK_GKI_EXTENSION_MARK).U32(r->style).U32(r->buddy);
    // The casts keep the bits of negative values: -1 is written as 0xFFFF and I16 reads it as -1
    // again.
    out.U16(static_cast<uint16_t>(r->repeatRate)).U16(static_cast<uint16_t>(r->lineStep));
    for (uint32_t s : r->partSequences) out.U32(s);
  } else if (const auto* r = std::get_if<GKEditRecord>(&record)) {
    out.U32(GK_GKI_EXTENSION_MARK).U32(r->fontKind).U32(r->editStyle).U32(r->maxLength);
    out.U16(static_cast<uint16_t>(r->marginLeft)).U16(static_cast<uint16_t>(r->marginTop));
    out.U16(static_cast<uint16_t>(r->marginRight)).U16(static_cast<uint16_t>(r->marginBottom));
    out.U8(r->passwordChar);
    for (uint32_t c : r->colours) out.U32(c);
    out.U32(static_cast<uint32_t>(r->text.size())).Text(r->text.c_str()).Text(r->fontName.c_str());
  }
}
