// Titles and subtitles of the built-in tasks and the habit presets in both
// languages. The stored task keeps whatever text it was saved with; the
// screens show these instead, so a built-in reminder always reads in the
// current language.
import type { Locale } from '../i18n';
import { deepFreeze } from '../i18n/deepFreeze';

export interface TaskCopy {
  title: string;
  subtitle: string;
}

export const BUILTIN_COPY = deepFreeze<Record<string, Record<Locale, TaskCopy>>>({
  'builtin-eye-rest': {
    en: { title: '20-20-20 Eye Rest', subtitle: 'Look 6m+ away and blink softly for 20s' },
    'zh-CN': { title: '20-20-20 远眺护眼', subtitle: '视线移向 6 米外，自然眨眼 20 秒' },
  },
  'builtin-hydration': {
    en: { title: 'Hydration', subtitle: 'Sip water steadily to stay hydrated' },
    'zh-CN': { title: '饮水补给', subtitle: '小口慢饮温水，保持水分平衡' },
  },
  'builtin-cervical': {
    en: { title: 'Cervical Reset', subtitle: 'Chin tucks and gentle isometrics for neck alignment' },
    'zh-CN': { title: '颈椎复位', subtitle: '水平收下巴与静力抗阻，减轻探颈负荷' },
  },
  'builtin-kegel': {
    en: { title: 'Pelvic Floor Rhythm', subtitle: 'Seated cadence to strengthen pelvic core support' },
    'zh-CN': { title: '凯格尔训练', subtitle: '坐姿节律收放，激活盆底核心肌群' },
  },
  'builtin-calf-raise': {
    en: { title: 'Soleus Calf Raise', subtitle: 'Controlled heel lifts to boost venous return' },
    'zh-CN': { title: '比目鱼肌提踵', subtitle: '规律抬放脚跟，促进下肢静脉回流' },
  },
  'builtin-standing': {
    en: { title: 'Lumbar Decompress', subtitle: 'Standing lumbar extension and glute activation' },
    'zh-CN': { title: '腰椎减压', subtitle: '起身托腰后展与收臀，释放椎间盘压力' },
  },
  'builtin-wrist': {
    en: { title: 'Wrist & Tendon Glide', subtitle: 'Carpal stretch and finger tendon glides' },
    'zh-CN': { title: '腕指舒缓', subtitle: '伸屈腕与肌腱滑动，缓解键鼠腕管紧绷' },
  },
  'builtin-upper-back': {
    en: { title: 'Thoracic W-Open', subtitle: 'Scapular retraction to counter rounded shoulders' },
    'zh-CN': { title: '肩背展开', subtitle: 'W 字外旋夹肩胛，改善圆肩内扣' },
  },
  'builtin-breathing': {
    en: { title: 'Physiological Sigh', subtitle: 'Double inhale and long exhale to calm heart rate' },
    'zh-CN': { title: '生理叹息', subtitle: '双吸一长呼，45 秒平复心率与盯屏屏气' },
  },
  'builtin-micro-check': {
    en: { title: 'Blink & Jaw Release', subtitle: 'Full blink squeeze and unclench jaw & shoulders' },
    'zh-CN': { title: '润眼松颌', subtitle: '完全闭眼润泽泪膜，松开后槽牙与双肩' },
  },
  'builtin-chair-squat': {
    en: { title: 'Chair Sit-to-Stand', subtitle: 'Engage quads and glutes to clear post-meal glucose' },
    'zh-CN': { title: '餐后椅式起坐', subtitle: '激活臀腿大肌群代谢糖原，平抑餐后困倦' },
  },
  'builtin-hip-flexor': {
    en: { title: 'Hip Flexor Release', subtitle: 'Lengthen shortened anterior hips to unload the lumbar spine' },
    'zh-CN': { title: '髂腰肌松解', subtitle: '伸展缩短髋前侧，解除骨盆前倾腰椎拉力' },
  },
  'builtin-thoracic-rotation': {
    en: { title: 'Thoracic Rotation', subtitle: 'Rotate upper spine with pelvis anchored to restore mobility' },
    'zh-CN': { title: '胸椎旋转开胸', subtitle: '固定骨盆向侧后旋转胸廓，减少颈腰代偿' },
  },
  'builtin-ankle-pump': {
    en: { title: 'Ankle Pump & Glide', subtitle: 'Under-desk ankle pumps and sciatic glides for leg flow' },
    'zh-CN': { title: '桌下踝泵滑动', subtitle: '勾绷踝泵与坐骨神经滑动，预防下肢淤胀麻木' },
  },
  'preset-sit-stand-desk': {
    en: { title: 'Sit-Stand Alternation', subtitle: '45m seated — raise desk for 15m standing work' },
    'zh-CN': { title: '升降桌交替', subtitle: '已坐满 45 分钟，切换站立姿态 15 分钟' },
  },
  'preset-post-lunch-glucose': {
    en: { title: 'Post-Meal Sit-to-Stand', subtitle: '10 controlled chair squats after lunch to curb afternoon fog' },
    'zh-CN': { title: '餐后控糖起坐', subtitle: '餐后 10 次椅式起坐，激活臀腿平抑血糖困倦' },
  },
  'preset-posture-legs': {
    en: { title: 'Posture Alignment', subtitle: 'Uncross legs, plant feet flat, and align pelvis' },
    'zh-CN': { title: '坐姿归正', subtitle: '放下二郎腿，双脚平踩地面，坐骨坐稳椅面' },
  },
  'preset-walk-restroom': {
    en: { title: 'Step Away Break', subtitle: 'Leave the desk briefly for water and circulation' },
    'zh-CN': { title: '离座走动', subtitle: '离开工位接水或去洗手间，活动下肢循环' },
  },
});
