// The showcase slides, in order, with how long each stays on screen.

export type SlideId = "dashboard" | "notifications" | "ai";

export interface ShowcaseSlide {
  id: SlideId;
  title: string;
  subtitle: string;
  /** Seconds on screen; also the cycle of the slide's own animation. */
  duration: number;
}

export const SHOWCASE_SLIDES: readonly ShowcaseSlide[] = [
  {
    id: "dashboard",
    title: "Bütün işletmeniz tek panoda",
    subtitle: "Ciro, müşteri ve siparişleriniz il il, canlı olarak güncellenir.",
    duration: 16,
  },
  {
    id: "notifications",
    title: "Önemli olan anında önünüzde",
    subtitle: "Tahsilat, vade ve sipariş olaylarında akıllı bildirimler.",
    duration: 10,
  },
  {
    id: "ai",
    title: "Verinize Türkçe soru sorun",
    subtitle: "Asistan, muhasebe verinizden saniyeler içinde sıralı yanıt çıkarır.",
    duration: 12,
  },
];

/** The fade between two slides, in milliseconds. */
export const SLIDE_FADE_MS = 300;
