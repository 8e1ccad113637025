// The notification sounds the settings can choose from, and the one way the page plays a sound.
// The most used clips are compiled into the script as data URIs; the others are asset files that
// are fetched only when played. The clips are made by scripts/make-sounds.
import { ignoreFailure } from '../shell/ignore_failure'

const inlineClips = import.meta.glob(
  '../static/sounds/{alert-03,alert-09,bip-bop-01,bip-bop-02,bip-bop-05,bip-bop-07,bip-bop-10,staplebops-01,staplebops-02,staplebops-05,nope-01,nope-03,nope-04,nope-06,nope-07,nope-09,nope-10,yup-02,yup-06}.aac',
  { eager: true, query: '?inline', import: 'default' },
) as Record<string, string>

const fileClips = import.meta.glob(
  '../static/sounds/{alert-01,alert-02,alert-04,alert-05,alert-06,alert-07,alert-08,alert-10,bip-bop-03,bip-bop-04,bip-bop-06,bip-bop-08,bip-bop-09,staplebops-03,staplebops-04,staplebops-06,staplebops-07,nope-02,nope-05,nope-08,nope-11,nope-12,yup-01,yup-03,yup-04,yup-05}.aac',
  { eager: true, query: '?url', import: 'default' },
) as Record<string, string>

export interface SoundOption {
  id: string
  /** Text key of the option's name. */
  label: string
  src: string
}

const families: [family: string, count: number][] = [
  ['alert', 10],
  ['bip-bop', 10],
  ['staplebops', 7],
  ['nope', 12],
  ['yup', 6],
]

export const soundOptions: readonly SoundOption[] = families.flatMap(([family, count]) =>
  Array.from({ length: count }, (_, i) => {
    const number = String(i + 1).padStart(2, '0')
    const id = `${family}-${number}`
    const file = `../static/sounds/${id}.aac`
    return { id, label: `sound.option.${family.replace('-', '')}${number}`, src: inlineClips[file] ?? fileClips[file] }
  }),
)

const byId = new Map(soundOptions.map((option) => [option.id, option]))

export function soundSource(id: string | undefined): string | undefined {
  return id ? byId.get(id)?.src : undefined
}

export type StopSound = () => void

// The webview's media player reads web, blob and data addresses, but not the page's own scheme:
// a clip shipped as a file is fetched through the page once and played from a blob address.
const blobAddresses = new Map<string, Promise<string>>()
function playableAddress(src: string): Promise<string> {
  if (src.startsWith('data:') || src.startsWith('blob:')) return Promise.resolve(src)
  let address = blobAddresses.get(src)
  if (!address) {
    address = fetch(src)
      .then((response) => (response.ok ? response.blob() : Promise.reject(new Error(`${src}: ${response.status}`))))
      .then((blob) => URL.createObjectURL(blob))
    // A failed fetch is tried again next time rather than remembered.
    address.catch(() => blobAddresses.delete(src))
    blobAddresses.set(src, address)
  }
  return address
}

/** Starts the source once (in `audio` where given); the returned function silences it and rewinds it. */
export function playSound(src: string | undefined, audio?: HTMLAudioElement): StopSound | undefined {
  if (!src || typeof Audio === 'undefined') return undefined
  audio ??= new Audio()
  let stopped = false
  const start = (address: string) => {
    if (stopped) return
    audio.src = address
    // A webview that refuses to play (no codec, no output device) simply stays silent.
    try {
      void audio.play()?.catch(ignoreFailure)
    } catch {
      /* ignored as above */
    }
  }
  if (src.startsWith('data:')) start(src)
  else playableAddress(src).then(start, () => {})
  return () => {
    stopped = true
    audio!.pause()
    audio!.currentTime = 0
  }
}

export const SOUND_PREVIEW_DELAY_MS = 100

/**
 * Plays a sound chosen in a list 100 ms after it was highlighted, stopping the one before: moving
 * quickly over many options plays only the last. A preview is not stopped when its list closes.
 */
export function createSoundPreview(play: (src: string | undefined) => StopSound | undefined = playSound) {
  let stop: StopSound | undefined
  let timer: ReturnType<typeof setTimeout> | undefined
  return (src: string | undefined) => {
    stop?.()
    stop = undefined
    clearTimeout(timer)
    timer = setTimeout(() => {
      timer = undefined
      stop = play(src)
    }, SOUND_PREVIEW_DELAY_MS)
  }
}

// Every preview plays through one element. WebKit plays sound only on a user's gesture, or through
// an element that once started on one: the list's first preview follows the click that opened it,
// the next ones follow the pointer, which is no gesture, and a new element would stay silent.
let previewElement: HTMLAudioElement | undefined
const playPreview = (src: string | undefined) =>
  typeof Audio === 'undefined' ? undefined : playSound(src, (previewElement ??= new Audio()))

/** The page's one preview: every settings dialog shares it. */
export const previewSound = createSoundPreview(playPreview)
