// The showcase carousel in the empty state: three animated mock-ups of the maker's product,
// each on screen for its own duration, with a fade between them and dots to pick one.
import { useCallback, useEffect, useRef, useState } from "react";
import { ArrowRight } from "lucide-react";
import { AssistantSlide } from "./showcase/AssistantSlide";
import { DashboardSlide } from "./showcase/DashboardSlide";
import { NotificationsSlide } from "./showcase/NotificationsSlide";
import { SHOWCASE_SLIDES, SLIDE_FADE_MS, type ShowcaseSlide } from "./showcase/slides";
import { MAKER_CONTACT_URL, MAKER_SITE_URL, PRODUCT_NAME } from "./site";
import { useOpenExternal } from "./useOpenExternal";
import { useReducedMotion } from "./useReducedMotion";
import { SHOWCASE_FRAME_RATE, useMotionRunning } from "../../shared/theme/motion";
import "./showcase/showcase.css";

function SlideView({ slide, still }: { slide: ShowcaseSlide; still: boolean }) {
  const durationMs = slide.duration * 1000;
  switch (slide.id) {
    case "dashboard":
      return <DashboardSlide durationMs={durationMs} still={still} />;
    case "notifications":
      return <NotificationsSlide durationMs={durationMs} />;
    case "ai":
      return <AssistantSlide durationMs={durationMs} still={still} />;
  }
}

/**
 * The carousel's state: the shown slide, the fading flag and the change counter. Every change
 * of slide or counter sets a one-shot timer of the shown slide's duration; leaving the screen
 * cancels it, and the pending fade with it. While the loops rest (shared/theme/motion) the timer
 * stops, keeping what is left of the slide's time for when they move again.
 */
function useCarousel(slides: readonly ShowcaseSlide[]) {
  const running = useMotionRunning();
  const [shown, setShown] = useState(0);
  const [fading, setFading] = useState(false);
  const [changes, setChanges] = useState(0);
  const fadeTimer = useRef<number | undefined>(undefined);

  const goTo = useCallback((next: number) => {
    window.clearTimeout(fadeTimer.current);
    setFading(true);
    fadeTimer.current = window.setTimeout(() => {
      setShown(next);
      setChanges((c) => c + 1);
      setFading(false);
    }, SLIDE_FADE_MS);
  }, []);

  useEffect(() => () => window.clearTimeout(fadeTimer.current), []);

  const [slideClock] = useState(() => ({ key: "", left: 0 }));
  useEffect(() => {
    const key = `${shown}/${changes}`;
    if (slideClock.key !== key) {
      slideClock.key = key;
      slideClock.left = slides[shown].duration * 1000;
    }
    if (!running) return;
    const started = performance.now();
    const id = window.setTimeout(() => goTo((shown + 1) % slides.length), slideClock.left);
    return () => {
      window.clearTimeout(id);
      slideClock.left = Math.max(0, slideClock.left - (performance.now() - started));
    };
  }, [shown, changes, slides, goTo, running, slideClock]);

  return { shown, fading, changes, goTo };
}

export function ShowcaseCarousel() {
  const { shown, fading, changes, goTo } = useCarousel(SHOWCASE_SLIDES);
  const reducedMotion = useReducedMotion();
  const openUrl = useOpenExternal();
  const slide = SHOWCASE_SLIDES[shown];

  return (
    <section className="showcase" data-paced={SHOWCASE_FRAME_RATE} aria-roledescription="carousel" aria-label={`${PRODUCT_NAME} tanıtımı`}>
      <span className="showcase__glow showcase__glow--a" aria-hidden="true" />
      <span className="showcase__glow showcase__glow--b" aria-hidden="true" />
      <div className={fading ? "showcase__stage is-fading" : "showcase__stage"} data-slide={slide.id}>
        <header className="showcase__heading">
          <h2 className="showcase__title">{slide.title}</h2>
          <p className="showcase__subtitle">{slide.subtitle}</p>
        </header>
        <div className="showcase__slide" key={changes}>
          <SlideView slide={slide} still={reducedMotion} />
        </div>
      </div>
      <div className="showcase__dots">
        {SHOWCASE_SLIDES.map((s, i) => (
          <button
            key={s.id}
            type="button"
            className={i === shown ? "showcase__dot is-current" : "showcase__dot"}
            aria-label={s.title}
            aria-current={i === shown ? "true" : undefined}
            onClick={() => goTo(i)}
          />
        ))}
      </div>
      <footer className="showcase__footer">
        <p className="showcase__pitch">
          Muhasebe programınızdaki faturaların ötesine geçin: {PRODUCT_NAME} verinizi kararlara dönüştürür.
        </p>
        <div className="showcase__actions">
          <button type="button" className="showcase__trial" onClick={() => openUrl(MAKER_SITE_URL)}>
            14 gün ücretsiz deneyin
            <ArrowRight size={13} strokeWidth={2.25} aria-hidden="true" />
          </button>
          <button type="button" className="showcase__dealer" onClick={() => openUrl(MAKER_CONTACT_URL)}>
            Bayi başvurusu
          </button>
        </div>
      </footer>
    </section>
  );
}
