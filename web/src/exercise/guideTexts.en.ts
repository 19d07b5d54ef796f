// English words of the workout library: guides, routine summaries and phase
// texts, with the plainer privacy wording shown in discreet mode.
import type { LibraryTexts } from './routinePlans';

// The starter rhythm and the user-timed custom rhythm run the same three moves.
const kegelRhythm = [
  {
    label: 'Lift Inward',
    hint: 'Gently lift pelvic floor upward; keep glutes relaxed',
    privacyLabel: 'Gather In',
    privacyHint: 'Follow the inward cadence',
  },
  {
    label: 'Peak Hold',
    hint: 'Maintain lift while breathing naturally',
    privacyLabel: 'Steady Hold',
    privacyHint: 'Keep a calm, even breath',
  },
  {
    label: 'Full Release',
    hint: 'Let go completely and rest',
    privacyLabel: 'Soft Expand',
    privacyHint: 'Expand and soften with the orb',
  },
] as const;

// The sciatic floss returns to the same bent-knee rest after each leg.
const bendAndNod = {
  label: 'Bend Knee + Soft Nod',
  hint: 'Bend the knee, lower the foot and nod your chin gently',
  privacyLabel: 'Soft Return',
  privacyHint: 'Return softly',
} as const;

export const GUIDE_TEXTS_EN: LibraryTexts = {
  cervical: {
    name: 'Cervical Reset',
    privacyTitle: 'Axial Alignment',
    tagline: 'Seated chin tucks and gentle isometrics to counter forward-head posture',
    whyItMatters:
      'Every inch of forward head drift doubles cervical disc load. Horizontal chin tucks and gentle isometrics restore neutral alignment with zero joint strain.',
    howToSteps: [
      'Keep eyes level and glide your chin straight back until ears align over shoulders.',
      'For isometrics, press palm gently against head without moving your neck.',
      'Depress the opposite shoulder during lateral stretches and breathe evenly.',
    ],
    cautions: [
      'Avoid rapid neck circles or forceful backward hyperextension.',
      'Use 30%–40% effort on isometrics; stop if arm tingling occurs.',
    ],
    modes: {
      'cervical-chintuck': {
        name: 'McKenzie Chin Tuck',
        summary: 'Retract 5s · Release 3s × 6 sets',
        phases: [
          {
            label: 'Chin Tuck',
            hint: 'Look straight ahead and glide chin horizontally back',
            privacyLabel: 'Axial Align',
            privacyHint: 'Lengthen crown upward, breathe steadily',
          },
          {
            label: 'Neutral Release',
            hint: 'Release tension while staying tall',
            privacyLabel: 'Soft Ease',
            privacyHint: 'Drop both shoulders',
          },
        ],
      },
      'cervical-isometric': {
        name: '4-Way Neck Isometrics',
        summary: 'Front / Back / Left / Right 6s holds × 2 rounds',
        phases: [
          {
            label: 'Anterior Hold',
            hint: 'Press palm to forehead and resist gently without moving your head',
            privacyLabel: 'Forward Hold',
            privacyHint: 'Hold steady, breathe evenly',
          },
          {
            label: 'Posterior Hold',
            hint: 'Clasp hands behind your head and press back gently, neck still',
            privacyLabel: 'Back Hold',
            privacyHint: 'Stay tall and steady',
          },
          {
            label: 'Left Lateral Hold',
            hint: 'Press left palm to the side of your head and resist without tilting',
            privacyLabel: 'Left Hold',
            privacyHint: 'Hold still, breathe slowly',
          },
          {
            label: 'Right Lateral Hold',
            hint: 'Press right palm to the side of your head and resist without tilting',
            privacyLabel: 'Right Hold',
            privacyHint: 'Hold still, shoulders low',
          },
        ],
      },
      'cervical-stretch': {
        name: 'Upper Trap & Levator Stretch',
        summary: 'Lateral tilt 15s L/R + 45° diagonal nod 15s L/R',
        phases: [
          {
            label: 'Right Upper Trap',
            hint: 'Tilt left ear toward left shoulder and let the right shoulder sink',
            privacyLabel: 'Left Tilt',
            privacyHint: 'Tilt gently, breathe slowly',
          },
          {
            label: 'Left Upper Trap',
            hint: 'Tilt right ear toward right shoulder and let the left shoulder sink',
            privacyLabel: 'Right Tilt',
            privacyHint: 'Ease to the other side',
          },
          {
            label: 'Right Levator Scapulae',
            hint: 'Turn nose 45° to the left and nod chin gently down',
            privacyLabel: 'Left Diagonal',
            privacyHint: 'Soft gaze down, breathe',
          },
          {
            label: 'Left Levator Scapulae',
            hint: 'Turn nose 45° to the right and nod chin gently down',
            privacyLabel: 'Right Diagonal',
            privacyHint: 'Switch sides, soft gaze down',
          },
        ],
      },
      'cervical-suboccipital': {
        name: 'Suboccipital Release',
        summary: 'Cradle skull base 6s → Sustained release 24s → Settle 8s',
        phases: [
          {
            label: 'Cradle Occipital Ridge',
            hint: 'Cup both hands under the base of your skull, thumbs below the ears',
            privacyLabel: 'Anchor Base',
            privacyHint: 'Settle in and sit tall',
          },
          {
            label: 'Sustained Suboccipital Release',
            hint: 'Nod chin slightly into your hands and breathe slowly as the skull base softens',
            privacyLabel: 'Deep Release',
            privacyHint: 'Stay still, breathe deeply',
          },
          {
            label: 'Soft Return',
            hint: 'Lower hands slowly, drop shoulders and sit tall',
            privacyLabel: 'Settle Tall',
            privacyHint: 'Relax and sit tall',
          },
        ],
      },
    },
  },
  kegel: {
    name: 'Pelvic Floor Rhythm',
    privacyTitle: 'Focus Cadence',
    tagline: 'Discreet seated pelvic core activation and local circulation support',
    whyItMatters:
      'Prolonged sitting compresses the pelvic floor and reduces tone. Structured contraction-release intervals rebuild deep core support invisibly at your desk.',
    howToSteps: [
      'Sit tall with feet flat; keep abs, glutes, and thighs relaxed.',
      'Lift pelvic floor gently inward and upward on contract; breathe normally on hold.',
      'Release completely on relax so muscles lengthen fully between reps.',
    ],
    cautions: [
      'Never hold your breath or clench glutes and inner thighs.',
      'Practice with an empty bladder; avoid practicing mid-stream.',
    ],
    modes: {
      'kegel-starter': {
        name: 'Slow-Twitch Foundation',
        summary: 'Contract 3s · Hold 2s · Relax 4s × 8 sets',
        phases: kegelRhythm,
      },
      'kegel-endurance': {
        name: 'Endurance Builder',
        summary: 'Contract 5s · Hold 5s · Relax 5s × 8 sets',
        phases: [
          {
            label: 'Progressive Lift',
            hint: 'Lift pelvic floor slowly and steadily; keep belly soft',
            privacyLabel: 'Deep Gather',
            privacyHint: 'Gather slowly with the orb',
          },
          {
            label: 'Endurance Hold',
            hint: 'Keep the lift for 5s while breathing normally',
            privacyLabel: 'Sustain',
            privacyHint: 'Hold the rhythm, breathe',
          },
          {
            label: 'Deep Release',
            hint: 'Let go slowly and fully over 5s',
            privacyLabel: 'Full Ease',
            privacyHint: 'Ease out with the orb',
          },
        ],
      },
      'kegel-quick': {
        name: 'Fast-Twitch Pulses',
        summary: 'Quick lift 1s · Quick release 1s × 16 reps',
        phases: [
          {
            label: 'Crisp Lift',
            hint: 'Snap pelvic floor up quickly; keep glutes loose',
            privacyLabel: 'Pulse In',
            privacyHint: 'Quick pulse in',
          },
          {
            label: 'Instant Drop',
            hint: 'Release completely at once',
            privacyLabel: 'Pulse Out',
            privacyHint: 'Quick pulse out',
          },
        ],
      },
      'kegel-custom': {
        name: 'Custom Cadence',
        summary: 'Customize contract, hold, relax seconds and cycle count',
        phases: kegelRhythm,
      },
    },
  },
  calf_raise: {
    name: 'Soleus Calf Raise',
    privacyTitle: 'Rhythm Lift',
    tagline: 'Activate your lower-leg venous pump to clear pooling and afternoon fatigue',
    whyItMatters:
      'The deep soleus muscle is an oxidative metabolic engine. Seated soleus raises pump pooled venous blood upward and sustain alertness while working.',
    howToSteps: [
      'Sit with knees at ~90°, balls of feet planted, and lift heels high.',
      'Pause 2 seconds at the top to squeeze the deep calf.',
      'Lower heels slowly with control before the next rep.',
    ],
    cautions: ['Move with smooth control rather than bouncing heels.'],
    modes: {
      'calf-seated': {
        name: 'Seated Soleus Pushup',
        summary: 'Lift 2s · Squeeze 2s · Lower 2s × 15 reps',
        phases: [
          {
            label: 'Raise Heels',
            hint: 'Drive heels high on the balls of your feet',
            privacyLabel: 'Rise',
            privacyHint: 'Rise smoothly with the beat',
          },
          {
            label: 'Top Squeeze',
            hint: 'Pause 2s at max height to pump deep calf',
            privacyLabel: 'Peak Hold',
            privacyHint: 'Hold peak tension',
          },
          {
            label: 'Controlled Lower',
            hint: 'Lower heels softly back to the floor',
            privacyLabel: 'Settle',
            privacyHint: 'Return smoothly',
          },
        ],
      },
      'calf-standing': {
        name: 'Standing Calf Pump',
        summary: 'Rise 2s · Hold 3s · Eccentric lower 2s × 12 reps',
        phases: [
          {
            label: 'Standing Rise',
            hint: 'Stand holding the desk and rise onto the balls of both feet',
            privacyLabel: 'Rise',
            privacyHint: 'Rise with the beat',
          },
          {
            label: 'Peak Lock',
            hint: 'Hold the top for 3s and squeeze both calves',
            privacyLabel: 'Peak Hold',
            privacyHint: 'Hold the peak',
          },
          {
            label: 'Slow Lower',
            hint: 'Lower heels slowly to the floor with control',
            privacyLabel: 'Settle',
            privacyHint: 'Settle smoothly',
          },
        ],
      },
    },
  },
  wrist: {
    name: 'Wrist & Tendon Glide',
    privacyTitle: 'Hand Mobility',
    tagline: 'Decompress the carpal tunnel and lubricate finger flexor tendons',
    whyItMatters:
      'Continuous typing and mouse grip elevate carpal tunnel pressure. Paired flexor-extensor stretches and tendon glides relieve forearm stiffness.',
    howToSteps: [
      'Press palms together in front of chest, then press backs of hands lightly.',
      'Cycle from full fist to wide finger spread to glide flexor tendons.',
      'Interlace fingers loosely for smooth wrist circles.',
    ],
    cautions: ['Stretch to a mild tension only; never force wrist joints.'],
    modes: {
      'wrist-carpal': {
        name: 'Carpal Relief & Tendon Glide',
        summary: 'Flexor 12s → Extensor 12s → Finger fan 12s → Circles 12s',
        phases: [
          {
            label: 'Prayer Wrist Stretch',
            hint: 'Palms together, lower hands gently to stretch inner forearm',
            privacyLabel: 'Inner Stretch',
            privacyHint: 'Hold gentle stretch',
          },
          {
            label: 'Reverse Wrist Stretch',
            hint: 'Backs of hands together, fingers down, shoulders relaxed',
            privacyLabel: 'Outer Stretch',
            privacyHint: 'Soften shoulders and wrists',
          },
          {
            label: 'Fist to Wide Fan',
            hint: 'Alternate closed fist and wide finger spread 5 times',
            privacyLabel: 'Tendon Glide',
            privacyHint: 'Open and close smoothly',
          },
          {
            label: 'Wrist Circles',
            hint: 'Interlace fingers and draw slow circles both ways',
            privacyLabel: 'Joint Mobility',
            privacyHint: 'Circle wrists gently',
          },
        ],
      },
      'wrist-nerve': {
        name: 'Median Nerve Glide',
        summary: 'Extend & flex wrist 4s · Bend & relax 4s × 6 sets',
        phases: [
          {
            label: 'Extend & Flex Up',
            hint: 'Reach one arm out to the side and bend the wrist back, palm facing out',
            privacyLabel: 'Distal Glide',
            privacyHint: 'Reach out slowly',
          },
          {
            label: 'Bend & Soften',
            hint: 'Bend the elbow and let the wrist drop loosely',
            privacyLabel: 'Proximal Ease',
            privacyHint: 'Draw in and soften',
          },
        ],
      },
      'wrist-ulnar-thumb': {
        name: 'Ulnar Nerve & Thumb Glide',
        summary: 'Ulnar glide 12s L/R → Thumb C-abduction & opposition 16s',
        phases: [
          {
            label: 'Left Ulnar Nerve Glide',
            hint: 'Make an OK ring with the left hand and glide it toward your eye, elbow out',
            privacyLabel: 'Left Arm Glide',
            privacyHint: 'Glide the left arm slowly',
          },
          {
            label: 'Right Ulnar Nerve Glide',
            hint: 'Make an OK ring with the right hand and glide it toward your eye, elbow out',
            privacyLabel: 'Right Arm Glide',
            privacyHint: 'Glide the right arm slowly',
          },
          {
            label: 'Thumb C-Open & Opposition',
            hint: 'Open the thumb wide into a C, then touch each fingertip in turn',
            privacyLabel: 'Thumb Mobility',
            privacyHint: 'Move the thumbs gently',
          },
        ],
      },
    },
  },
  upper_back: {
    name: 'Thoracic W-Open',
    privacyTitle: 'Chest & Back',
    tagline: 'Activate rhomboids and lower traps to reverse rounded desk shoulders',
    whyItMatters:
      'Reaching forward for hours shortens pecs and weakens scapular retractors. Seated W-squeezes open the chest and relieve inter-scapular ache.',
    howToSteps: [
      'Sit tall with shoulders down; raise bent arms into a W shape, thumbs back.',
      'Draw shoulder blades back and down for a 3-second squeeze.',
      'Inhale and return smoothly without shrugging.',
    ],
    cautions: ['Keep neck long — avoid shrugging upper traps or overarching lower back.'],
    modes: {
      'upper-w-squeeze': {
        name: 'Seated Scapular W-Squeeze',
        summary: 'Retract 3s · Release 2s × 8 sets',
        phases: [
          {
            label: 'W-Squeeze',
            hint: 'Thumbs back, draw shoulder blades together and down',
            privacyLabel: 'Draw Back',
            privacyHint: 'Open chest, shoulders low',
          },
          {
            label: 'Smooth Return',
            hint: 'Return arms softly while inhaling',
            privacyLabel: 'Ease Back',
            privacyHint: 'Release upper back',
          },
        ],
      },
      'upper-catcow': {
        name: 'Seated Thoracic Cat-Cow',
        summary: 'Inhale arch 4s · Exhale round 4s × 6 sets',
        phases: [
          {
            label: 'Inhale Open',
            hint: 'Inhale, lift the chest and draw shoulders back',
            privacyLabel: 'Inhale Expand',
            privacyHint: 'Inhale and open up',
          },
          {
            label: 'Exhale Round',
            hint: 'Exhale, round the upper back and let shoulders fall forward',
            privacyLabel: 'Exhale Release',
            privacyHint: 'Exhale and soften',
          },
        ],
      },
    },
  },
  eye_rest: {
    name: '20-20-20 Eye Rest',
    privacyTitle: 'Visual Pause',
    tagline: 'Look 6 meters (20 ft) away for 20 seconds to relax ciliary focus',
    whyItMatters:
      'Near-screen focus locks ciliary muscles and cuts blink rate by over 60%. Gazing at a distant object for 20 seconds releases accommodative eye strain.',
    howToSteps: [
      'Shift gaze away from your monitor toward a distant window or far wall (6m+).',
      'Blink fully 3–5 times and return when the completion chime plays.',
    ],
    cautions: ['Avoid looking at your phone during the 20-second break.'],
    modes: {
      'eye-standard': {
        name: '20s Distant Gaze',
        summary: 'Look 6m+ away for 20s until the completion tone',
        phases: [
          {
            label: 'Gaze 6m+ Away',
            hint: 'Look far away and blink gently — audio chime marks completion',
            privacyLabel: 'Soft Horizon',
            privacyHint: 'Relax focus until chime',
          },
        ],
      },
      'eye-orbit': {
        name: 'Ocular Orbit & Palming Rest',
        summary: 'Far gaze 15s → Slow orbit 15s → Eyes closed 15s',
        phases: [
          {
            label: 'Distant Horizon',
            hint: 'Look at the farthest point you can see and blink softly',
            privacyLabel: 'Far Focus',
            privacyHint: 'Rest your gaze far away',
          },
          {
            label: 'Slow Ocular Circles',
            hint: 'Circle eyes slowly both ways without moving your head',
            privacyLabel: 'Orbit Glide',
            privacyHint: 'Let your gaze drift slowly',
          },
          {
            label: 'Closed-Eye Rest',
            hint: 'Close eyes gently and let them rest',
            privacyLabel: 'Eyes Closed',
            privacyHint: 'Close eyes, breathe slowly',
          },
        ],
      },
      'eye-focus-palm': {
        name: 'Near-Far Focus & Palming',
        summary: '30cm near 5s · 6m far 5s × 3 → Warm palm cover 15s',
        phases: [
          {
            label: 'Near Focus (30cm)',
            hint: 'Focus on a fingertip 30cm in front of your eyes',
            privacyLabel: 'Near Lock',
            privacyHint: 'Focus up close',
          },
          {
            label: 'Far Shift (6m+)',
            hint: 'Shift focus to an object 6m or more away',
            privacyLabel: 'Horizon Shift',
            privacyHint: 'Let the view go far',
          },
          {
            label: 'Near Focus II',
            hint: 'Bring focus back to the fingertip at 30cm',
            privacyLabel: 'Near Lock',
            privacyHint: 'Focus up close again',
          },
          {
            label: 'Far Shift II',
            hint: 'Switch again to the far object',
            privacyLabel: 'Horizon Shift',
            privacyHint: 'Let the view go far again',
          },
          {
            label: 'Near Focus III',
            hint: 'Focus on the near fingertip one last time',
            privacyLabel: 'Near Lock',
            privacyHint: 'Focus up close once more',
          },
          {
            label: 'Far Shift III',
            hint: 'Shift to the far object one last time',
            privacyLabel: 'Horizon Shift',
            privacyHint: 'Let the view go far once more',
          },
          {
            label: 'Warm Palm Cover',
            hint: 'Rub palms warm and cup them over closed eyes without pressing',
            privacyLabel: 'Warm Rest',
            privacyHint: 'Eyes closed, rest warmly',
          },
        ],
      },
    },
  },
  standing: {
    name: 'Lumbar Decompress',
    privacyTitle: 'Stand & Lengthen',
    tagline: 'Unload seated lumbar disc pressure and wake up dormant glutes',
    whyItMatters:
      'Slouched sitting loads lower lumbar discs up to 1.5× more than standing while compressing glutes. Brief standing extension resets spinal mechanics.',
    howToSteps: [
      'Stand hip-width apart, support lower back with palms, and gently lift chest.',
      'Extend each leg slightly back while squeezing glutes for 3–5s.',
      'Use the seated pelvic tilt & figure-4 mode when staying in your chair.',
    ],
    cautions: ['Extend gently through mid-back; avoid sharp lower-back hinging.'],
    modes: {
      'lumbar-standing': {
        name: 'Standing Extension & Glute Wake',
        summary: 'Back extension 15s → Glute squeeze 15s → Overhead reach 15s',
        phases: [
          {
            label: 'Supported Back Extension',
            hint: 'Palms on lower back, gently lift chest and hips forward',
            privacyLabel: 'Stand & Open',
            privacyHint: 'Stand and lengthen spine',
          },
          {
            label: 'Standing Glute Squeeze',
            hint: 'Hold desk lightly, alternate gentle hip extensions',
            privacyLabel: 'Core Engage',
            privacyHint: 'Engage hips and glutes',
          },
          {
            label: 'Overhead Decompression',
            hint: 'Reach both arms overhead, breathe deeply, then sit back down',
            privacyLabel: 'Tall Reach',
            privacyHint: 'Deep breath, full stretch',
          },
        ],
      },
      'lumbar-seated': {
        name: 'Seated Pelvic Tilt & Figure-4',
        summary: 'Pelvic tilts 15s → Left figure-4 15s → Right figure-4 15s',
        phases: [
          {
            label: 'Seated Pelvic Tilts',
            hint: 'Roll the pelvis slowly forward and back, arching then rounding the lower back',
            privacyLabel: 'Pelvic Glide',
            privacyHint: 'Rock gently in rhythm',
          },
          {
            label: 'Left Figure-4 Stretch',
            hint: 'Rest left ankle on right knee and hinge forward with a long back',
            privacyLabel: 'Left Hip Ease',
            privacyHint: 'Lean gently, breathe slowly',
          },
          {
            label: 'Right Figure-4 Stretch',
            hint: 'Rest right ankle on left knee and hinge forward with a long back',
            privacyLabel: 'Right Hip Ease',
            privacyHint: 'Switch sides, breathe slowly',
          },
        ],
      },
    },
  },
  breathing: {
    name: 'Physiological Sigh',
    privacyTitle: 'Breath Cadence',
    tagline: 'Double inhale and extended exhale to reset screen apnea in 45 seconds',
    whyItMatters:
      "Intense screen focus triggers shallow breathing ('screen apnea'). Two stacked nasal inhales followed by a slow mouth exhale rapidly activates vagal calm.",
    howToSteps: [
      'Inhale deeply through your nose (~80%), then add a quick top-up nasal sip.',
      'Exhale slowly and smoothly through your mouth for 6 seconds, dropping shoulders.',
    ],
    cautions: ['Return to normal breathing depth if you feel lightheaded.'],
    modes: {
      'breath-sigh': {
        name: 'Cyclic Physiological Sigh',
        summary: 'Inhale 2s + Top-up 1s → Slow exhale 6s × 5 rounds',
        phases: [
          {
            label: 'Deep Nasal Inhale',
            hint: 'Breathe in steadily through your nose to ~80%',
            privacyLabel: 'Inhale',
            privacyHint: 'Steady inhale',
          },
          {
            label: 'Top-Up Sip',
            hint: 'Add one quick nasal sip to fully expand alveoli',
            privacyLabel: 'Peak Sip',
            privacyHint: 'Quick top-up sip',
          },
          {
            label: 'Long Slow Exhale',
            hint: 'Exhale smoothly through mouth for 6s and drop shoulders',
            privacyLabel: 'Slow Exhale',
            privacyHint: 'Long slow exhale',
          },
        ],
      },
      'breath-box': {
        name: '4-4-4-4 Box Breathing',
        summary: 'Inhale 4s → Hold 4s → Exhale 4s → Hold 4s × 4 rounds',
        phases: [
          {
            label: 'Inhale 4s',
            hint: 'Breathe in evenly through your nose for 4s',
            privacyLabel: 'Inhale',
            privacyHint: 'Breathe in with the orb',
          },
          {
            label: 'Full Hold 4s',
            hint: 'Hold the full breath gently with shoulders relaxed',
            privacyLabel: 'Hold',
            privacyHint: 'Pause at the top',
          },
          {
            label: 'Exhale 4s',
            hint: 'Breathe out slowly and evenly for 4s',
            privacyLabel: 'Exhale',
            privacyHint: 'Breathe out with the orb',
          },
          {
            label: 'Empty Rest 4s',
            hint: 'Rest with empty lungs before the next breath',
            privacyLabel: 'Stillness',
            privacyHint: 'Rest in stillness',
          },
        ],
      },
      'breath-diaphragm': {
        name: 'Diaphragmatic Reset',
        summary: 'Belly inhale 4s · Pause 1s · Slow exhale 6s × 5 rounds',
        phases: [
          {
            label: 'Belly Inhale',
            hint: 'Keep shoulders down and breathe into your belly so it expands',
            privacyLabel: 'Deep Belly Inhale',
            privacyHint: 'Breathe in low and slow',
          },
          {
            label: 'Soft Pause',
            hint: 'Pause briefly at the top of the breath',
            privacyLabel: 'Gentle Pause',
            privacyHint: 'A brief pause',
          },
          {
            label: 'Extended Exhale',
            hint: 'Exhale slowly for 6s, drawing the belly in',
            privacyLabel: 'Slow Exhale',
            privacyHint: 'Long slow exhale',
          },
        ],
      },
    },
  },
  micro_check: {
    name: 'Blink & Jaw Release',
    privacyTitle: 'Micro Reset',
    tagline: '18-second full blink lipid expression plus jaw and shoulder unclench',
    whyItMatters:
      'Incomplete screen blinks starve the tear film of protective lipids, while unconscious jaw clenching builds temple and masseter tension.',
    howToSteps: [
      'Close eyes fully and squeeze eyelids gently for 3s, then open and blink softly.',
      'Rest tongue on palate, part back teeth slightly, and drop shoulders.',
    ],
    cautions: ['Use eyelid muscles only — never press on eyeballs with fingers.'],
    modes: {
      'micro-blink-jaw': {
        name: '18s Blink & Unclench',
        summary: 'Full squeeze 3s · Soft blink 3s × 2 → Unclench jaw 6s',
        phases: [
          {
            label: 'Full Eyelid Squeeze',
            hint: 'Close eyes completely and squeeze lids gently for 3s',
            privacyLabel: 'Close Gently',
            privacyHint: 'Close eyes 3s',
          },
          {
            label: 'Open & Spread Tear Film',
            hint: 'Open naturally and blink twice softly',
            privacyLabel: 'Soft Open',
            privacyHint: 'Relax around eyes',
          },
          {
            label: 'Second Eyelid Squeeze',
            hint: 'Squeeze eyelids gently closed again for 3s',
            privacyLabel: 'Second Close',
            privacyHint: 'Close eyes 3s',
          },
          {
            label: 'Smooth Brow',
            hint: 'Open softly and release forehead tension',
            privacyLabel: 'Soften Brow',
            privacyHint: 'Unfurrow brow',
          },
          {
            label: 'Unclench Jaw & Shoulders',
            hint: 'Part back teeth slightly, tongue on palate, shoulders down',
            privacyLabel: 'Unclench',
            privacyHint: 'Release jaw and shoulders',
          },
        ],
      },
    },
  },
  chair_squat: {
    name: 'Chair Sit-to-Stand',
    privacyTitle: 'Metabolic Pulse',
    tagline: 'Engage quads and glutes to clear post-meal glucose and afternoon brain fog',
    whyItMatters:
      'Unbroken sitting switches off lower-body glucose uptake. Ten controlled chair sit-to-stands trigger insulin-independent GLUT4 transport across your largest muscle groups.',
    howToSteps: [
      'Plant feet shoulder-width in front of your chair and stand tall through heels.',
      'Squeeze glutes for 1 second at full hip extension with knees tracking toes.',
      'Hinge hips back slowly until lightly tapping the seat, then rise again.',
    ],
    cautions: ['Ensure rolling office chairs are stable before tapping back down.'],
    modes: {
      'squat-chair': {
        name: 'Chair Sit-to-Stand',
        summary: 'Rise 2s · Glute lock 1s · Controlled tap 2s × 10 reps',
        phases: [
          {
            label: 'Drive to Stand',
            hint: 'Drive through heels to full standing posture',
            privacyLabel: 'Rise Up',
            privacyHint: 'Rise smoothly with the beat',
          },
          {
            label: 'Top Glute Squeeze',
            hint: 'Squeeze glutes at the top for 1s',
            privacyLabel: 'Peak Lock',
            privacyHint: 'Hold tall alignment',
          },
          {
            label: 'Controlled Seat Tap',
            hint: 'Hinge hips back slowly to tap the seat lightly',
            privacyLabel: 'Slow Lower',
            privacyHint: 'Lower with control',
          },
        ],
      },
      'squat-hover': {
        name: 'Hover Half-Squat',
        summary: 'Lower 2s · 45° hover 4s · Stand tall 2s × 6 sets',
        phases: [
          {
            label: 'Hinge to Half-Squat',
            hint: 'Stand in front of the chair, push hips back and sink halfway',
            privacyLabel: 'Sink Steady',
            privacyHint: 'Lower steadily',
          },
          {
            label: 'Isometric Seat Hover',
            hint: 'Hover above the seat for 4s with knees over toes',
            privacyLabel: 'Static Hold',
            privacyHint: 'Hold still, breathe',
          },
          {
            label: 'Stand & Release',
            hint: 'Drive through the heels to stand tall and relax',
            privacyLabel: 'Rise Tall',
            privacyHint: 'Rise and relax',
          },
        ],
      },
    },
  },
  hip_flexor: {
    name: 'Hip Flexor Release',
    privacyTitle: 'Anterior Hip Ease',
    tagline: 'Lengthen shortened iliopsoas muscles to stop anterior pelvic pull on your lower back',
    whyItMatters:
      'Hours at a 90° seated hip angle adaptively shorten the iliopsoas, pulling the lumbar spine into shear stress upon standing. Brief pelvic-tucked lunges restore neutral pelvis balance.',
    howToSteps: [
      'Hold desk or chair lightly and step one leg back into a compact split stance.',
      'Key cue: tuck tailbone slightly under and brace lower abs to prevent lower-back arching.',
      'Shift weight gently forward until a clean stretch opens across the front hip.',
    ],
    cautions: ['Prioritize the gentle tailbone tuck over a wide stance.'],
    modes: {
      'hip-lunge': {
        name: 'Desk-Assisted Hip Lunge',
        summary: 'Left hip 20s → Switch 4s → Right hip 20s',
        phases: [
          {
            label: 'Left Hip Flexor Lunge',
            hint: 'Left leg back, tuck tailbone slightly to lengthen left front hip',
            privacyLabel: 'Left Hip Open',
            privacyHint: 'Keep core lightly engaged and breathe slowly',
          },
          {
            label: 'Switch Stance',
            hint: 'Step left foot in and set right foot back smoothly',
            privacyLabel: 'Switch Side',
            privacyHint: 'Transition balance calmly',
          },
          {
            label: 'Right Hip Flexor Lunge',
            hint: 'Right leg back, tuck tailbone under to open right iliopsoas',
            privacyLabel: 'Right Hip Open',
            privacyHint: 'Exhale evenly without arching lower back',
          },
        ],
      },
      'hip-chair-drop': {
        name: 'Seated Edge Hip Drop',
        summary: 'Left edge drop 20s → Right edge drop 20s',
        phases: [
          {
            label: 'Left Seated Hip Drop',
            hint: 'Sit on the left edge of the chair and let the left knee drop back and down',
            privacyLabel: 'Left Seated Ease',
            privacyHint: 'Sit tall, breathe slowly',
          },
          {
            label: 'Right Seated Hip Drop',
            hint: 'Sit on the right edge of the chair and let the right knee drop back and down',
            privacyLabel: 'Right Seated Ease',
            privacyHint: 'Switch sides, breathe slowly',
          },
        ],
      },
    },
  },
  thoracic_rotation: {
    name: 'Thoracic Rotation',
    privacyTitle: 'Mid-Back Mobility',
    tagline: 'Unlock rotational mid-back mobility and open tight pectorals without lumbar torque',
    whyItMatters:
      'Laptop hunching stiffens the thoracic spine in flexion, forcing the neck and lower back to over-rotate. Pelvis-anchored thoracic twists restore clean upper-quarter mobility.',
    howToSteps: [
      'Sit tall with both feet flat and knees pointing straight ahead.',
      'Inhale to lengthen crown upward before initiating rotation.',
      'Exhale, rest one hand on the opposite knee, and rotate ribcage gently backward.',
    ],
    cautions: ['Rotate from the mid-back ribcage rather than cranking the neck.'],
    modes: {
      'thoracic-seated-twist': {
        name: 'Seated Cross-Knee Twist',
        summary: 'Lengthen 3s → Left twist 12s → Lengthen 3s → Right twist 12s × 2',
        phases: [
          {
            label: 'Inhale & Lengthen Spine',
            hint: 'Anchor sit bones, knees forward, inhale tall through crown',
            privacyLabel: 'Axial Lift',
            privacyHint: 'Sit tall and inhale deeply',
          },
          {
            label: 'Exhale Rotate Left',
            hint: 'Right hand on left knee — exhale and turn ribcage left',
            privacyLabel: 'Left Twist',
            privacyHint: 'Pelvis still, rotate left smoothly',
          },
          {
            label: 'Center & Lengthen',
            hint: 'Return to center and inhale to lengthen spine',
            privacyLabel: 'Center Lift',
            privacyHint: 'Return centered and inhale',
          },
          {
            label: 'Exhale Rotate Right',
            hint: 'Left hand on right knee — exhale and turn ribcage right',
            privacyLabel: 'Right Twist',
            privacyHint: 'Pelvis still, rotate right smoothly',
          },
        ],
      },
      'thoracic-wall-angel': {
        name: 'Wall Angel Chest Opener',
        summary: 'Slide up to Y 3s · Draw down to W 3s × 8 sets',
        phases: [
          {
            label: 'Wall Slide Up to Y',
            hint: 'Back and arms against the wall, slide your arms up into a Y',
            privacyLabel: 'Upward Glide',
            privacyHint: 'Reach up slowly',
          },
          {
            label: 'Draw Elbows to W',
            hint: 'Pull elbows down toward your ribs into a W and squeeze shoulder blades',
            privacyLabel: 'Scapular Set',
            privacyHint: 'Draw in and settle',
          },
        ],
      },
    },
  },
  ankle_pump: {
    name: 'Ankle Pump & Glide',
    privacyTitle: 'Distal Flow',
    tagline: 'Discreet under-desk ankle pumps and sciatic nerve flossing for lower-limb flow',
    whyItMatters:
      'Static sitting slows deep-vein blood flow while chair edges compress the sciatic nerve behind the thigh. Rhythmic ankle pumps and neural flossing restore circulation invisibly.',
    howToSteps: [
      'Extend shins slightly under your desk and pull toes strongly upward toward shins.',
      'Point toes firmly forward and down, then circle ankles smoothly.',
      'For sciatic flossing: extend knee and flex toes while lifting gaze slightly; lower leg as chin nods.',
    ],
    cautions: ['Sciatic flossing should feel smooth and gentle — never bow head while extending knee.'],
    modes: {
      'ankle-dvt-pump': {
        name: 'Under-Desk Ankle Pump',
        summary: 'Dorsiflex 2s · Plantarflex 2s · Ankle circle 2s × 10 sets',
        phases: [
          {
            label: 'Dorsiflex Toes Up',
            hint: 'Pull toes strongly toward shins to engage anterior leg',
            privacyLabel: 'Pull Up',
            privacyHint: 'Flex toes smoothly upward',
          },
          {
            label: 'Plantarflex Point Down',
            hint: 'Point toes firmly forward to flush deep calf veins',
            privacyLabel: 'Point Out',
            privacyHint: 'Point toes smoothly forward',
          },
          {
            label: 'Smooth Ankle Circle',
            hint: 'Roll ankles gently through a full circle',
            privacyLabel: 'Soft Circle',
            privacyHint: 'Circle ankles lightly',
          },
        ],
      },
      'ankle-sciatic-floss': {
        name: 'Seated Sciatic Nerve Floss',
        summary: 'Left extend & gaze up 4s · Release 3s → Right 4s · Release 3s × 5',
        phases: [
          {
            label: 'Left Leg Extend + Gaze Up',
            hint: 'Straighten the left knee, pull toes up and lift your gaze slightly',
            privacyLabel: 'Left Glide',
            privacyHint: 'Glide the left leg smoothly',
          },
          bendAndNod,
          {
            label: 'Right Leg Extend + Gaze Up',
            hint: 'Straighten the right knee, pull toes up and lift your gaze slightly',
            privacyLabel: 'Right Glide',
            privacyHint: 'Glide the right leg smoothly',
          },
          bendAndNod,
        ],
      },
    },
  },
};
