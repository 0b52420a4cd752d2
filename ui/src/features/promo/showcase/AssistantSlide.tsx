// The "ai" mock-up: a question types itself, the assistant "types", and a ranked answer
// fades in row by row while the chat scrolls up; then everything fades out.
import type { CSSProperties } from "react";
import { Bot } from "lucide-react";
import { clamp01, stepMarks, useCycleProgress } from "./useCycleProgress";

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

// The question moves on at each typing step; the rest of the chat is drawn by CSS.
const MARKS = stepMarks(TYPE_FROM, TYPE_UNTIL, TYPE_STEPS);

/** How much of the question stands typed at a point of the cycle. */
export function typedLength(progress: number, length: number): number {
  const step = Math.floor(clamp01((progress - TYPE_FROM) / (TYPE_UNTIL - TYPE_FROM)) * TYPE_STEPS);
  return Math.ceil((length * step) / TYPE_STEPS);
}

/** The question as typed so far: the only part of the chat drawn again at each typing step. */
function TypedQuestion({ durationMs, still }: { durationMs: number; still: boolean }) {
  const progress = useCycleProgress(durationMs, still, 0.6, MARKS);
  const typed = QUESTION.slice(0, typedLength(progress, QUESTION.length));
  return (
    <div className="mock-chat__question">
      {typed}
      {typed.length < QUESTION.length ? <span className="mock-chat__caret" aria-hidden="true" /> : null}
    </div>
  );
}

export function AssistantSlide({ durationMs, still }: { durationMs: number; still: boolean }) {
  const timing = { "--cycle": `${durationMs}ms` } as CSSProperties;
  return (
    <div className="mock-chat" style={timing}>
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
