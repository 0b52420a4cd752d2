// What the page and the search worker say to each other: the texts once, then queries, each
// answered with its hits under the query's number.
import { buildSourceIndex, searchSourceIndex, type SourceIndex } from "./sourceIndex";

export type IndexRequest =
  | { type: "texts"; joined: string }
  | { type: "query"; id: number; query: string };

export type IndexReply =
  | { type: "hits"; id: number; sources: Int32Array; counts: Int32Array }
  | { type: "failed"; id: number; message: string };

/** The worker's side: holds the index made from the texts and answers the queries after them. */
export function answerIndexRequest(): (request: IndexRequest) => IndexReply | null {
  let index: SourceIndex | null = null;
  return (request) => {
    if (request.type === "texts") {
      index = buildSourceIndex(request.joined);
      return null;
    }
    if (!index) return { type: "failed", id: request.id, message: "no texts" };
    return { type: "hits", id: request.id, ...searchSourceIndex(index, request.query) };
  };
}
