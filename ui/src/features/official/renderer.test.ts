import { describe, expect, it, vi } from "vitest";
import { KEPT_PAGES, createOfficialPages } from "./renderer";
import { wrapOfficialPage } from "./pageEdits";

const PAGE = "<html><head></head><body><p>FATURA</p></body></html>";
const doc = (n: number) => ({ raw_xml: `<r n="${n}"/>`, xslt_content: "<xsl:stylesheet/>" });

// A host whose transforms answer when the test says so.
function host() {
  const waiting = new Map<string, { resolve: (page: string) => void; reject: (why: string) => void; xml: string }>();
  const transform = vi.fn(
    (xml: string, _xslt: string, ticket: string) =>
      new Promise<string>((resolve, reject) => void waiting.set(ticket, { resolve, reject, xml })),
  );
  const cancel = vi.fn(async (ticket: string) => {
    waiting.get(ticket)?.reject("XSLT transform cancelled");
  });
  const ticketOf = (xml: string) => [...waiting].find(([, w]) => w.xml === xml)![0];
  return { transform, cancel, waiting, ticketOf };
}

const settle = async () => {
  await new Promise((r) => setTimeout(r, 0));
};

describe("official pages", () => {
  it("makes each document's page once and hands it to every view that asks", async () => {
    const h = host();
    const pages = createOfficialPages(h.transform, h.cancel);
    const a = doc(1);
    expect(pages.request(a)).toEqual({ page: null, markup: null, error: null });
    const seen = vi.fn();
    pages.watch(a, seen);
    pages.request(a);
    expect(h.transform).toHaveBeenCalledTimes(1);
    h.waiting.get(h.ticketOf(a.raw_xml))!.resolve(PAGE);
    await settle();
    expect(seen).toHaveBeenLastCalledWith({ page: wrapOfficialPage(PAGE), markup: PAGE, error: null });
    expect(pages.request(a)).toEqual({ page: wrapOfficialPage(PAGE), markup: PAGE, error: null });
    expect(h.transform).toHaveBeenCalledTimes(1);
    expect(h.cancel).not.toHaveBeenCalled();
  });

  it("cancels a transform when its document is no longer shown or is closed, and keeps finished pages", async () => {
    const h = host();
    const pages = createOfficialPages(h.transform, h.cancel);
    const [done, switchedAway, closed, shown] = [doc(1), doc(2), doc(3), doc(4)];
    pages.request(done);
    h.waiting.get(h.ticketOf(done.raw_xml))!.resolve(PAGE);
    await settle();

    // Another document shown: the transform of the one left is cancelled on the host.
    pages.request(switchedAway);
    const leftTicket = h.ticketOf(switchedAway.raw_xml);
    pages.request(shown);
    pages.focus(shown);
    expect(h.cancel.mock.calls).toEqual([[leftTicket]]);

    // A closed document's running transform is cancelled too; the shown one runs on.
    pages.request(closed);
    const closedTicket = h.ticketOf(closed.raw_xml);
    pages.keepOnly([done, shown]);
    expect(h.cancel.mock.calls).toEqual([[leftTicket], [closedTicket]]);

    // The finished page stayed; the cancelled ones are made again when asked for.
    expect(pages.request(done).page).toBe(wrapOfficialPage(PAGE));
    pages.request(switchedAway);
    expect(h.transform).toHaveBeenCalledTimes(5);
    // Closed: its page is let go as well.
    pages.keepOnly([shown]);
    expect(pages.request(done).page).toBeNull();
  });

  it("keeps a failure as the page's state, and drops the oldest finished pages past the limit", async () => {
    const h = host();
    const pages = createOfficialPages(h.transform, h.cancel);
    const failing = doc(0);
    pages.request(failing);
    h.waiting.get(h.ticketOf(failing.raw_xml))!.reject("XSLT transform failed: CPU time limit of 10 s reached");
    await settle();
    expect(pages.request(failing)).toEqual({ page: null, markup: null, error: "XSLT transform failed: CPU time limit of 10 s reached" });

    const many = Array.from({ length: KEPT_PAGES + 1 }, (_, i) => doc(100 + i));
    for (const d of many) {
      pages.request(d);
      h.waiting.get(h.ticketOf(d.raw_xml))!.resolve(PAGE);
      await settle();
    }
    const before = h.transform.mock.calls.length;
    pages.request(failing); // the oldest: dropped, so asked for again
    pages.request(many[many.length - 1]); // the newest: kept
    expect(h.transform.mock.calls.length).toBe(before + 1);
  });

  it("shows a page with scripts at once, then its settled markup", async () => {
    const h = host();
    const scripted = "<html><head></head><body><script>draw()</script></body></html>";
    const drawn = "<html><head></head><body><img src=\"data:image/png;base64,AA==\"></body></html>";
    let finishSettling: (markup: string) => void = () => {};
    const pages = createOfficialPages(h.transform, h.cancel, () => new Promise((resolve) => (finishSettling = resolve)));
    const a = doc(1);
    pages.request(a);
    h.waiting.get(h.ticketOf(a.raw_xml))!.resolve(scripted);
    await settle();
    expect(pages.request(a).page).toBe(wrapOfficialPage(scripted));
    finishSettling(drawn);
    await settle();
    expect(pages.request(a)).toEqual({ page: wrapOfficialPage(drawn), markup: drawn, error: null });
  });
});
