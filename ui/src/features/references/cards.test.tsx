// The cards beside a document: what it came in ("Zarf"), what it refers to ("İlgili belgeler"),
// a system response's codes, and its attachments ("Ekler").
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { renderWithStore, stateAfter, stubPlatform } from "../../test/renderWithStore";
import type { AttachmentInfo, EBelgeDocument, EnvelopeInfo, RelatedDocument } from "../../shared/types/model";
import { EnvelopeCard, EnvelopeSummary } from "../envelope";
import { AttachmentsCard, BROKEN_ATTACHMENT, MISMATCH_WARNING } from "../attachments";
import { RelatedDocumentsCard, SystemResponseCard, systemResponseMeaning } from ".";

const envelope: EnvelopeInfo = {
  type: "SENDERENVELOPE", instance_id: "ffb7e412-83b5-4e49-ba41-6605fdec43de", created: "2013-06-19T14:56:39",
  type_version: "1.0",
  sender: { alias: "urn:mail:defaultgb@gib.gov.tr", title: "e-Fatura Deneme A.Ş.", vkn: "9999999999" },
  receiver: { alias: "urn:mail:defaultpk@gib.gov.tr", title: "", vkn: "1111111111" },
  user_accounts: [],
};

const reference = (r: Partial<RelatedDocument>): RelatedDocument => ({
  role: "additional", id: "", uuid: null, issue_date: null, type_code: null, type: null, description: null, ...r,
});

const attachment = (a: Partial<AttachmentInfo>): AttachmentInfo => ({
  index: 0, file_name: "1.png", mime_code: "image/png", size: 2048, description: null, document_type: null,
  broken: false, sniffed: "png", declared: "png", openable: true, ...a,
});

describe("Zarf", () => {
  it("shows type, both parties and the envelope's id and date", () => {
    renderWithStore(<EnvelopeCard envelope={envelope} />);
    const card = screen.getByTestId("envelope-card");
    for (const text of ["Gönderici zarfı", "urn:mail:defaultgb@gib.gov.tr", "e-Fatura Deneme A.Ş.", "9999999999",
      "urn:mail:defaultpk@gib.gov.tr", "1111111111", "ffb7e412-83b5-4e49-ba41-6605fdec43de", "19.06.2013 14:56:39"]) {
      expect(card.textContent).toContain(text);
    }
  });

  it("summarises a user envelope's accounts", () => {
    const users = { ...envelope, type: "USERENVELOPE", user_accounts: [
      { action: "ProcessUserAccount", user_id: "9999999999", name: "e-Fatura Deneme A.Ş.", role_code: "PK", role_name: "Posta Kutusu", alias: "urn:mail:defaultpk@gib.gov.tr" },
    ] };
    renderWithStore(<EnvelopeSummary envelope={users} />);
    expect(screen.getByRole("heading").textContent).toBe("Kullanıcı hesabı açma");
    expect(screen.getByTestId("envelope-accounts").textContent).toContain("PK – Posta Kutusu");
  });
});

describe("Sistem yanıtı", () => {
  it.each([
    ["1200", "Zarf başarıyla işlendi"],
    ["1160", "XML şema kontrolünden geçemedi"],
    ["1300", "Başarıyla tamamlandı"],
  ])("code %s reads %s", (code, meaning) => {
    expect(systemResponseMeaning(code)).toBe(meaning);
  });

  it("shows each status code with its meaning and the envelope it answers", () => {
    renderWithStore(<SystemResponseCard lines={[{ code: "1200", description: "BASARIYLA ISLENDI", reference_id: "e002da78" }]} />);
    expect(screen.getByTestId("system-response-meaning").textContent).toBe("Zarf başarıyla işlendi");
    expect(screen.getByTestId("system-response").textContent).toContain("e002da78");
  });

  it("shows nothing for a business response's codes", () => {
    const { container } = renderWithStore(<SystemResponseCard lines={[{ code: "KABUL", description: null, reference_id: null }]} />);
    expect(container.querySelector("[data-testid=system-response]")).toBeNull();
  });
});

describe("İlgili belgeler", () => {
  const doc = (id: string, uuid: string) => ({ document_type: "Invoice", id, uuid }) as EBelgeDocument;
  const open = stateAfter([
    { type: "FILE_LOADING", payload: { id: "self", filePath: "/r.xml", fileName: "r.xml" } },
    { type: "FILE_PARSED", payload: { id: "self", document: doc("IADE1", "u-self"), xsltData: null } },
    { type: "FILE_LOADING", payload: { id: "other", filePath: "/s.xml", fileName: "s.xml" } },
    { type: "FILE_PARSED", payload: { id: "other", document: doc("ABC2025000000026", "U-OTHER"), xsltData: null } },
  ]);

  it("names a return's invoice and links it to its open tab by number or ETTN", () => {
    const { state } = renderWithStore(
      <RelatedDocumentsCard self="self" references={[
        reference({ role: "returned", id: "ABC2025000000026", issue_date: "2025-04-01", type_code: "IADE" }),
        reference({ role: "answered_despatch", id: "GIB2016000000023", uuid: "u-other" }),
        reference({ role: "additional", id: "SGK-1", type_code: "DOSYA_NO" }),
      ]} />,
      { state: open },
    );
    const rows = screen.getAllByTestId("related-document");
    expect(rows[0].textContent).toContain("İade edilen fatura");
    expect(rows[0].textContent).toContain("01.04.2025");
    expect(rows[2].textContent).toContain("DOSYA_NO");
    // The third names no open document: no link.
    expect(rows[2].querySelector("button")).toBeNull();
    fireEvent.click(rows[0].querySelector("button")!);
    expect(state().activeTabId).toBe("other");
    fireEvent.click(screen.getByText("GIB2016000000023"));
    expect(state().activeTabId).toBe("other");
  });
});

describe("Ekler", () => {
  it("lists name, type, size and description; opens and saves through the host", async () => {
    const platform = stubPlatform();
    platform.openAttachment = vi.fn(async () => "/run/ek-1-1.png");
    platform.saveAttachment = vi.fn(async () => {});
    platform.attachmentImage = vi.fn(async () => ({ kind: "png", base64: "iVBORw0KGgo=" }));
    platform.saveFileDialog = vi.fn(async () => "/home/u/1.png");
    renderWithStore(<AttachmentsCard filePath="/d.xml" attachments={[attachment({ description: "Karekod" })]} />, { platform });
    const item = screen.getByTestId("attachment");
    expect(item.textContent).toContain("1.png");
    expect(item.textContent).toContain("image/png · 2 KB");
    expect(item.textContent).toContain("Karekod");
    fireEvent.click(screen.getByTestId("attachment-open"));
    expect(platform.openAttachment).toHaveBeenCalledWith("/d.xml", 0);
    fireEvent.click(screen.getByTestId("attachment-save"));
    await waitFor(() => expect(platform.saveAttachment).toHaveBeenCalledWith("/d.xml", 0, "/home/u/1.png"));
    expect((await screen.findByTestId("attachment-image")).getAttribute("src")).toBe("data:image/png;base64,iVBORw0KGgo=");
  });

  it("says Ek bozuk with nothing to open or save", () => {
    renderWithStore(<AttachmentsCard filePath="/d.xml" attachments={[attachment({ broken: true, openable: false, size: 0 })]} />);
    expect(screen.getByTestId("attachment-broken").textContent).toBe(BROKEN_ATTACHMENT);
    expect(screen.queryByTestId("attachment-open")).toBeNull();
    expect(screen.queryByTestId("attachment-save")).toBeNull();
  });

  it("warns about an executable named .pdf and offers only Kaydet", () => {
    const platform = stubPlatform();
    platform.openAttachment = vi.fn();
    renderWithStore(
      <AttachmentsCard filePath="/d.xml" attachments={[attachment({ file_name: "fatura.pdf", mime_code: "application/pdf", sniffed: "executable", declared: "pdf", openable: false })]} />,
      { platform },
    );
    expect(screen.getByTestId("attachment-warning").textContent).toBe(MISMATCH_WARNING);
    expect(screen.queryByTestId("attachment-open")).toBeNull();
    expect(screen.getByTestId("attachment-save")).toBeTruthy();
    expect(platform.openAttachment).not.toHaveBeenCalled();
  });
});
