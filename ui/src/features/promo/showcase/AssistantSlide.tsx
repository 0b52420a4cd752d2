// The "ai" mock-up: a question types itself, the assistant "types", and a ranked answer
// fades in row by row while the chat scrolls up; then everything fades out.
import { type CSSProperties, useMemo } from "react";
import { Bot } from "lucide-react";
import { FADE_FRAME_RATE } from "../../../shared/theme/motion";
import { clamp01, sortedMarks, stepMarks, useCycleProgress } from "./useCycleProgress";

const QUESTION = "Geçen ay en kârlı 5 müşterim kimdi?";
const TYPE_STEPS = 28;
const TYPE_FROM = 0.08;
const TYPE_UNTIL = 0.25;

const ANSWER_ROWS = [
  ["Boğaziçi Market Ltd.", "₺184.200", "%24"],
  ["Ege Yapı A.Ş.", "₺142.750", "%19"],
  ["Kuzey Gıda", "₺98.400", "%13"],
  ["Anadolu Tekstil", "₺76.900", "%10"],
  ["Marmara Kırtasiye", "₺51.300", "%7"],
];

/** The caret is on and off for this long each, while the question types. */
const CARET_BLINK_MS = 400;

// The question moves on at each typing step and at each blink of its caret; the rest of the chat
// is drawn by CSS. A CSS blink would tick at every frame between its two changes.
function marksFor(durationMs: number): number[] {
  const blink = CARET_BLINK_MS / durationMs;
  const blinks = Array.from({ length: Math.floor(TYPE_UNTIL / blink) }, (_, i) => (i + 1) * blink);
  return sortedMarks(stepMarks(TYPE_FROM, TYPE_UNTIL, TYPE_STEPS), blinks);
}

/** Whether the caret shows at a point of the cycle: on first, then off, each for CARET_BLINK_MS. */
export function caretOn(progress: number, durationMs: number): boolean {
  return Math.floor((progress * durationMs) / CARET_BLINK_MS + 1e-9) % 2 === 0;
}

/** How much of the question stands typed at a point of the cycle. */
export function typedLength(progress: number, length: number): number {
  const step = Math.floor(clamp01((progress - TYPE_FROM) / (TYPE_UNTIL - TYPE_FROM)) * TYPE_STEPS);
  return Math.ceil((length * step) / TYPE_STEPS);
}

/** The question as typed so far: the only part of the chat drawn again at each typing step. */
function TypedQuestion({ durationMs, still }: { durationMs: number; still: boolean }) {
  const marks = useMemo(() => marksFor(durationMs), [durationMs]);
  const progress = useCycleProgress(durationMs, still, 0.6, marks);
  const typed = QUESTION.slice(0, typedLength(progress, QUESTION.length));
  const caret = caretOn(progress, durationMs) ? "mock-chat__caret" : "mock-chat__caret is-off";
  return (
    <div className="mock-chat__question">
      {typed}
      {typed.length < QUESTION.length ? <span className={caret} aria-hidden="true" /> : null}
    </div>
  );
}

export function AssistantSlide({ durationMs, still }: { durationMs: number; still: boolean }) {
  const timing = { "--cycle": `${durationMs}ms` } as CSSProperties;
  return (
    <div className="mock-chat" style={timing} data-paced-self={FADE_FRAME_RATE}>
      <div className="mock-chat__head">
        <span className="mock-chat__avatar">
          <Bot size={15} strokeWidth={2} aria-hidden="true" />
        </span>
        <span>
          <span className="mock-chat__name">Telvaro Asistan</span>
          <span className="mock-chat__status">çevrimiçi</span>
        </span>
      </div>
      <div className="mock-chat__viewport">
        <div className="mock-chat__scroll">
          <TypedQuestion durationMs={durationMs} still={still} />
          <div className="mock-chat__typing" aria-hidden="true">
            <i />
            <i />
            <i />
          </div>
          <div className="mock-chat__answer">
            <p>Geçen ayın en kârlı beş müşterisi:</p>
            <div className="mock-chat__table">
              {ANSWER_ROWS.map(([name, profit, share], i) => (
                <div key={name} className={`mock-chat__row mock-chat__row--${i}`}>
                  <span className="mock-chat__rank">{i + 1}</span>
                  <span className="mock-chat__cust">{name}</span>
                  <span className="mock-chat__profit">{profit}</span>
                  <span className="mock-chat__share">{share}</span>
                </div>
              ))}
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
