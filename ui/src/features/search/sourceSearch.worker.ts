// The search worker: builds a document's index once, off the page's main thread, and answers
// each query from it.
import { answerIndexRequest, type IndexRequest } from "./sourceSearchProtocol";

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<IndexRequest>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

const answer = answerIndexRequest();
scope.onmessage = (event) => {
  const reply = answer(event.data);
  if (reply) scope.postMessage(reply, reply.type === "hits" ? [reply.sources.buffer, reply.counts.buffer] : []);
};
